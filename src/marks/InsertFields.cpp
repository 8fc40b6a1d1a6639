#include <ctime>

#include "marks/Editor.h"

namespace velmora::marks {

namespace {
std::string FormatClock(std::time_t t, const char* format) {
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[128];
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}
}  // namespace

std::string InsertFieldValue(int index, const InsertInputs& in) {
    switch (index) {
        case 1: return in.selectedName;
        case 2: return in.selectedSize;
        case 3: return in.selectedDimensions;
        case 4: return FormatClock(in.now, "%x");  // the locale's short date
        case 5: return FormatClock(in.now, "%X");  // the locale's long time
        default: return {};
    }
}

void ComboBoxInsertInfoChange(EditorState& s, int index, const InsertInputs& inputs) {
    s.InsertIndex = index;
    if (index <= 0 || index > 5) return;
    // The value becomes fixed text: every image of a later run carries the same characters.
    s.InsertText = InsertFieldValue(index, inputs);
    s.controls.EditText += " " + s.InsertText;
    RenderLayer(s);
}

}  // namespace velmora::marks
