#pragma once
// Qt's own texts (the buttons of message boxes, the file, colour, font, input and print dialogs)
// follow the interface language through Qt's shipped translations, not the language files.
#include <QString>

namespace velmora::i18n {

// The code of Qt's translation for an interface language ("Russian" -> "ru"); empty for English
// and for any language Qt's texts are not translated into.
QString QtLanguageCode(const QString& language);

// Replaces the translator of Qt's texts installed before with the one of `language`. English, an
// unknown language or a missing translation file leave Qt's texts in English; true when a
// translation was installed.
bool UseQtTranslations(const QString& language);

}  // namespace velmora::i18n
