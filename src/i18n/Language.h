#pragma once
// The language keys bound to the properties they relabel. Each window binds its own keys when it
// is built; Apply walks the fixed key list in order and gives every bound property the file's text,
// or its current text when the file lacks the key, so a partial file leaves the rest as it was.
// Keys added after the designed ones fall back to their built-in English text instead.
#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "ini/Profile.h"

class QAbstractButton;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace velmora::i18n {

inline constexpr std::string_view kLanguageSection = "Interface";

class Language {
  public:
    using Getter = std::function<QString()>;
    using Setter = std::function<void(const QString&)>;

    // A key outside the fixed list, or one bound twice, is a programming error: std::logic_error.
    void Bind(std::string_view key, Getter get, Setter set);
    void BindText(std::string_view key, QString& text);
    void BindCaption(std::string_view key, QAbstractButton& button);
    void BindCaption(std::string_view key, QAction& action);
    void BindCaption(std::string_view key, QGroupBox& box);
    void BindCaption(std::string_view key, QLabel& label);
    void BindTitle(std::string_view key, QWidget& window);
    void BindHint(std::string_view key, QWidget& widget);
    // For a control whose caption does not say what it does ("X", "90", an arrow): the text is
    // its hint and the name screen readers read.
    void BindName(std::string_view key, QWidget& widget);
    void BindText(std::string_view key, QLineEdit& edit);
    // Relabels one item in place: the items and the selection stay as they are.
    void BindItem(std::string_view key, QComboBox& combo, int index);
    void BindColumn(std::string_view key, QTreeWidget& list, int column);

    // Runs after every Apply: for what follows the new texts, such as the names of controls that
    // screen readers take from the caption beside them.
    void AfterApply(std::function<void()> action) { afterApply_.push_back(std::move(action)); }

    bool IsBound(std::string_view key) const { return bindings_.contains(std::string(key)); }

    // Applies section "Interface" of `file` to every bound key, in the order of the key list.
    void Apply(const ini::Profile& file) const;

    // <program data>/language/<name>.ini
    static std::filesystem::path FileFor(const std::filesystem::path& dataFolder, const QString& name);
    // The language file of `name`; a missing file or folder is an empty profile (no key found).
    static ini::Profile Load(const std::filesystem::path& dataFolder, const QString& name);

  private:
    struct Binding {
        Getter get;
        Setter set;
        std::optional<QString> english;  // the fallback of an added key
    };
    std::map<std::string, Binding, std::less<>> bindings_;
    std::vector<std::function<void()>> afterApply_;
};

}  // namespace velmora::i18n
