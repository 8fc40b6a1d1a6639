#include "i18n/LanguageChooser.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace velmora::i18n {

LanguageChooser::LanguageChooser(std::function<void(const QString&)> choose, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), choose_(std::move(choose)) {
    setObjectName("FormLanguage");
    setWindowTitle("Select Language");
    setFixedSize(162, 92);

    LabelLang = new QLabel("Select language:", this);
    LabelLang->setObjectName("LabelLang");
    LabelLang->setGeometry(8, 6, 146, 16);

    ComboBoxLang = new QComboBox(this);
    ComboBoxLang->setObjectName("ComboBoxLang");
    ComboBoxLang->addItems({"English", "Russian"});
    ComboBoxLang->setGeometry(8, 24, 145, 21);
    LabelLang->setBuddy(ComboBoxLang);  // screen readers name the list after it

    ButtonOk = new QPushButton("Ok", this);
    ButtonOk->setObjectName("ButtonOk");
    ButtonOk->setGeometry(40, 56, 75, 25);
    ButtonOk->setDefault(true);
    connect(ButtonOk, &QPushButton::clicked, this, &LanguageChooser::ButtonOkClick);
}

void LanguageChooser::ButtonOkClick() {
    accept();
}

void LanguageChooser::showEvent(QShowEvent* event) {
    ComboBoxLang->setCurrentIndex(0);
    ComboBoxLang->setFocus();  // the arrow keys pick a language at once, Enter confirms
    QDialog::showEvent(event);
}

void LanguageChooser::done(int result) {
    // Ok and every other way of closing end the same way: the selection is applied.
    QDialog::done(result);
    if (choose_) choose_(ComboBoxLang->currentText());
}

}  // namespace velmora::i18n
