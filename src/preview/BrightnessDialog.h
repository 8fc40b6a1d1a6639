#pragma once
// The brightness, contrast and saturation dialog: three sliders whose every change is shown at once
// in the image it adjusts. Ok and the close box keep the adjustment, Cancel takes it back. The
// dialog holds nothing but the slider positions; the image and its undo copy belong to the target.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace velmora::i18n {
class Language;
}

namespace velmora::preview {

// What the dialog adjusts (the result preview).
class AdjustTarget {
  public:
    virtual ~AdjustTarget() = default;
    // The image as it was before the dialog's first adjustment, adjusted by the three values
    // (each -100..100, 0 meaning no change) and shown; it may be shown from a reduced copy while
    // the values keep changing.
    virtual void ApplyAdjustment(int brightness, int contrast, int saturation) = 0;
    // The dialog closes keeping the last values: the image takes them at full resolution.
    virtual void KeepAdjustment() = 0;
    // The target's one-step undo: the image from before the adjustment returns.
    virtual void Undo() = 0;
};

class BrightnessDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 268;
    static constexpr int kClientHeight = 125;

    explicit BrightnessDialog(AdjustTarget& target, QWidget* parent = nullptr);

    void BindLanguage(i18n::Language& language);

    // The documented handlers.
    void FormShow();
    void TrackBarBrightnessChange();
    void TrackBarContrastChange();
    void TrackBarSaturationChange();
    void ButtonOkClick();
    void ButtonCancelClick();

    QLabel* LabelBrightness;
    QLabel* LabelContrast;
    QLabel* LabelSaturation;
    QSlider* TrackBarBrightness;
    QSlider* TrackBarContrast;
    QSlider* TrackBarSaturation;
    QLineEdit* EditBrightness;
    QLineEdit* EditContrast;
    QLineEdit* EditSaturation;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  public:
    // Every way of closing ends here: all but Cancel keep the adjustment.
    void done(int result) override;

  private:
    void ApplyAdjustment();
    void NameBoxes();

    AdjustTarget& target_;
    bool cancelled_ = false;
};

}  // namespace velmora::preview
