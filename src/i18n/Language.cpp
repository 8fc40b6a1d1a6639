/*
 * Keeps, for each language key, a pair of closures that read and write one string or widget
 * property, in a map keyed by the key's name. Bind checks the key against kInterfaceKeys and
 * refuses a repeat. The typed Bind helpers only build these closures, capturing their target by
 * reference, so the target must outlive this Language. Apply writes each bound key's text from the
 * profile back through its setter, then runs the after-apply actions.
 */
#include "i18n/Language.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <stdexcept>

#include "i18n/InterfaceKeys.h"

namespace velmora::i18n {

void Language::Bind(std::string_view key, Getter get, Setter set) {
    // A linear search of the fixed key list; a name that is not in it throws before anything is
    // stored.
    const auto position = std::find(kInterfaceKeys.begin(), kInterfaceKeys.end(), key);
    if (position == kInterfaceKeys.end()) throw std::logic_error("no language key " + std::string(key));
    // A key added after the designed ones may be missing from an older file; its text then
    // returns to the built-in English instead of staying in the previous language.
    std::optional<QString> english;
    // A key whose position is at or past kDesignedKeyCount takes a snapshot of its current text as
    // its fallback. For example, with 10 designed keys, the key at index 10 keeps the text it had
    // when bound. Binding before the first Apply makes that snapshot the built-in text.
    if (position - kInterfaceKeys.begin() >= static_cast<std::ptrdiff_t>(kDesignedKeyCount)) english = get();
    auto [it, added] = bindings_.emplace(std::string(key), Binding{std::move(get), std::move(set), english});
    // On a repeat, emplace leaves the first binding in place, and the throw reports the second
    // one.
    if (!added) throw std::logic_error("language key bound twice: " + std::string(key));
}

void Language::BindText(std::string_view key, QString& text) {
    Bind(
        key, [&text] { return text; }, [&text](const QString& value) { text = value; });
}

void Language::BindCaption(std::string_view key, QAbstractButton& button) {
    Bind(
        key, [&button] { return button.text(); }, [&button](const QString& value) { button.setText(value); });
}

void Language::BindCaption(std::string_view key, QAction& action) {
    Bind(
        key, [&action] { return action.text(); }, [&action](const QString& value) { action.setText(value); });
}

void Language::BindCaption(std::string_view key, QGroupBox& box) {
    Bind(
        key, [&box] { return box.title(); }, [&box](const QString& value) { box.setTitle(value); });
}

void Language::BindCaption(std::string_view key, QLabel& label) {
    Bind(
        key, [&label] { return label.text(); }, [&label](const QString& value) { label.setText(value); });
}

void Language::BindTitle(std::string_view key, QWidget& window) {
    Bind(
        key, [&window] { return window.windowTitle(); },
        [&window](const QString& value) { window.setWindowTitle(value); });
}

void Language::BindHint(std::string_view key, QWidget& widget) {
    Bind(
        key, [&widget] { return widget.toolTip(); },
        [&widget](const QString& value) { widget.setToolTip(value); });
}

void Language::BindName(std::string_view key, QWidget& widget) {
    Bind(
        key, [&widget] { return widget.accessibleName(); },
        [&widget](const QString& value) {
            widget.setAccessibleName(value);
            widget.setToolTip(value);
        });
}

void Language::BindText(std::string_view key, QLineEdit& edit) {
    Bind(
        key, [&edit] { return edit.text(); }, [&edit](const QString& value) { edit.setText(value); });
}

void Language::BindItem(std::string_view key, QComboBox& combo, int index) {
    Bind(
        key, [&combo, index] { return combo.itemText(index); },
        [&combo, index](const QString& value) { combo.setItemText(index, value); });
}

void Language::BindColumn(std::string_view key, QTreeWidget& list, int column) {
    // The header item is the tree's header row, and each column index addresses one of its cells.
    Bind(
        key, [&list, column] { return list.headerItem()->text(column); },
        [&list, column](const QString& value) { list.headerItem()->setText(column, value); });
}

void Language::Apply(const ini::Profile& file) const {
    for (std::string_view key : kInterfaceKeys) {
        auto it = bindings_.find(key);
        if (it == bindings_.end()) continue;
        const Binding& binding = it->second;
        // Without a snapshot, the fallback is the text the property shows now, so a key missing
        // from the file writes back the same text.
        const QString fallback = binding.english ? *binding.english : binding.get();
        // The text goes through std::string because ReadString works on std::string, and
        // toStdString and fromStdString convert as UTF-8.
        binding.set(QString::fromStdString(file.ReadString(kLanguageSection, key, fallback.toStdString())));
    }
    // The after-apply actions run only once every key has its new text, in the order they were
    // added.
    for (const auto& action : afterApply_) action();
}

std::filesystem::path Language::FileFor(const std::filesystem::path& dataFolder, const QString& name) {
    // A data folder "/data" and the name "Russian" give "/data/language/Russian.ini".
    return dataFolder / "language" / (name.toStdString() + ".ini");
}

ini::Profile Language::Load(const std::filesystem::path& dataFolder, const QString& name) {
    return ini::Profile::Load(FileFor(dataFolder, name));
}

}  // namespace velmora::i18n
