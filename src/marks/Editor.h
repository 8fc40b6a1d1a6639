#pragma once
// Copying between a record and the editor state: the defaults of a new watermark, LoadMark and
// the store of OK.
#include <cstddef>
#include <string_view>

#include "marks/EditorState.h"
#include "marks/Marks.h"

namespace velmora::marks {

// The "Add" opening: sets the defaults of a new watermark from the editor's controls as the last
// use left them. `recordCount` is the number of watermarks already in the list. Offsets, gaps and
// shadow geometry come from their boxes; a box whose text is no integer throws Error, leaving what
// was set before it.
void SetNewWatermarkDefaults(EditorState& state, std::size_t recordCount,
                             std::string_view mainCaption = kMainCaption);

// Switching the type radio group: the name box follows ("Text N" / "Image N").
void SetWatermarkType(EditorState& state, int typeIndex, std::size_t recordCount);

// Copies the record into the state and the controls. A picture that cannot be read throws Error
// naming it; the state keeps its previous picture.
void LoadMark(EditorState& state, const Marks& mark);

// Writes the state into `record` (OK, steps 2 to 7); the record's other fields stay.
void StoreMark(const EditorState& state, Marks& record);

// OK on records: "Add" appends a new record, "Edit" overwrites list[editIndex]. Returns the record.
Marks& ButtonOkClick(EditorState& state, MarksList& list, std::size_t editIndex = 0);

}  // namespace velmora::marks
