#pragma once
// The small dialog of the very first start: English or Russian. However it is closed (Ok, the
// close box, Escape) the selected language is applied; its own texts are never relabelled.
#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace velmora::i18n {

class LanguageChooser : public QDialog {
    Q_OBJECT
  public:
    // `choose` receives the selected language name when the dialog closes.
    explicit LanguageChooser(std::function<void(const QString&)> choose, QWidget* parent = nullptr);

    void ButtonOkClick();

    QLabel* LabelLang;
    QComboBox* ComboBoxLang;
    QPushButton* ButtonOk;

  protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

  private:
    std::function<void(const QString&)> choose_;
};

}  // namespace velmora::i18n
