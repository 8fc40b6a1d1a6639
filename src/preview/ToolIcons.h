#pragma once
// The result preview's tool bar icons, drawn as simple line pictures so they look the same on
// every desktop, whatever icon theme it has or lacks.
#include <QIcon>

namespace velmora::preview {

// `name` is the button's name: "tbSave", "tbPrint", ... An unknown name gives an empty icon.
QIcon ToolIcon(const QString& name);

}  // namespace velmora::preview
