#pragma once
// The mappings between a record, the editor's controls and a renderer state: the defaults of a
// new watermark, LoadMark, the store of OK, and the editor's render.
#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

#include "marks/EditorState.h"
#include "marks/Marks.h"
#include "marks/RenderState.h"

namespace velmora::marks {

// The "Add" opening: sets the defaults of a new watermark from the editor's controls as the last
// use left them. `recordCount` is the number of watermarks already in the list. Offsets, gaps and
// shadow geometry come from their boxes; a box whose text is no integer throws Error, leaving what
// was set before it.
void SetNewWatermarkDefaults(EditorState& state, std::size_t recordCount,
                             std::string_view mainCaption = kMainCaption);

// Switching the type radio group: the name box follows ("Text N" / "Image N").
void SetWatermarkType(EditorState& state, int typeIndex, std::size_t recordCount);

// Copies the record into a renderer state: every value the renderer reads, as the editor's
// LoadMark leaves them, the box sized and the layer placed for the state's image size. A record
// whose type is neither "text" nor "image" keeps the state's type. A picture that cannot be read
// throws Error naming it; the state then keeps its previous picture and values.
void LoadMark(RenderState& state, const Marks& mark);

// Copies the record into the editor's controls and its renderer state. A picture that cannot be
// read throws Error naming it, before anything but the type radio group has changed.
void LoadMark(EditorState& state, const Marks& mark);

// What the renderer reads from the editor's controls (type, position page, auto fit, background,
// name, text, font dialog), copied into its renderer state.
void ApplyControls(const EditorControls& controls, RenderState& render);

// The editor's render: the controls into its renderer state, then RenderLayer (Render.h).
void RenderLayer(EditorState& state);

// Writes the state into `record` (OK, steps 2 to 7); the record's other fields stay.
void StoreMark(const EditorState& state, Marks& record);

// OK on records: "Add" appends a new record, "Edit" overwrites list[editIndex]. Returns the record.
Marks& ButtonOkClick(EditorState& state, MarksList& list, std::size_t editIndex = 0);

// What the insert-field list puts into the text; the caller knows the selected image.
struct InsertInputs {
    std::string selectedName;        // file name with extension
    std::string selectedSize;        // "N Kb"
    std::string selectedDimensions;  // "W x H"
    std::time_t now = 0;
};
inline constexpr const char* kInsertItems[6] = {"Insert", "File Name", "File Size",
                                                "Image Size", "Date", "Time"};
std::string InsertFieldValue(int index, const InsertInputs& inputs);
// The list's change handler: appends " " + value to the text and renders; index 0 does nothing.
void ComboBoxInsertInfoChange(EditorState& state, int index, const InsertInputs& inputs);

}  // namespace velmora::marks
