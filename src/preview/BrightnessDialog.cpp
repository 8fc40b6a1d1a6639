/*
 * Builds the brightness, contrast and saturation dialog in code and ties its sliders to the
 * AdjustTarget. Each slider move writes its value into its row's box and hands all three current
 * values to the target. A show by the program centres the dialog and resets every row to 0. Cancel
 * and Escape mark the dialog cancelled and call the target's Undo before rejecting. done(), which
 * every close passes through, calls KeepAdjustment unless that mark is set.
 */
#include "preview/BrightnessDialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include "i18n/Language.h"
#include "widgets/Access.h"
#include "widgets/Make.h"

namespace velmora::preview {

namespace {

using widgets::MakeLabel;

// The range -100..100 is the one AdjustTarget takes, with 0 meaning no change; the page step moves
// the slider 10 at a time.
QSlider* MakeSlider(QWidget* parent, const char* name, QRect place) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(-100, 100);
    slider->setSingleStep(1);
    slider->setPageStep(10);
    slider->setValue(0);
    slider->setTickPosition(QSlider::NoTicks);
    slider->setGeometry(place);
    return slider;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, QRect place) {
    auto* box = new QLineEdit("0", parent);
    box->setObjectName(name);
    box->setGeometry(place);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
}

}  // namespace

// The title bar has only a close box; closing with it goes through reject() without setting
// cancelled_, so done() keeps the adjustment.
BrightnessDialog::BrightnessDialog(AdjustTarget& target, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      target_(target) {
    setObjectName("FormBrightness");
    setWindowTitle("Adjust Brightness / Contrast");
    setFixedSize(kClientWidth, kClientHeight);

    LabelBrightness = MakeLabel(this, "LabelBrightness", "Brightness:", {8, 8, 88, 21});
    LabelContrast = MakeLabel(this, "LabelContrast", "Contrast:", {8, 36, 88, 21});
    LabelSaturation = MakeLabel(this, "LabelSaturation", "Saturation:", {8, 64, 88, 21});
    TrackBarBrightness = MakeSlider(this, "TrackBarBrightness", {98, 8, 124, 21});
    TrackBarContrast = MakeSlider(this, "TrackBarContrast", {98, 36, 124, 21});
    TrackBarSaturation = MakeSlider(this, "TrackBarSaturation", {98, 64, 124, 21});
    EditBrightness = MakeBox(this, "EditBrightness", {226, 8, 36, 21});
    EditContrast = MakeBox(this, "EditContrast", {226, 36, 36, 21});
    EditSaturation = MakeBox(this, "EditSaturation", {226, 64, 36, 21});
    ButtonOk = MakeButton(this, "ButtonOk", "Ok", {55, 94, 75, 25});
    ButtonCancel = MakeButton(this, "ButtonCancel", "Cancel", {138, 94, 75, 25});
    ButtonOk->setDefault(true);
    // Screen readers name the sliders and boxes after their row.
    for (auto [label, slider] :
         {std::pair{LabelBrightness, TrackBarBrightness}, std::pair{LabelContrast, TrackBarContrast},
          std::pair{LabelSaturation, TrackBarSaturation}})
        label->setBuddy(slider);
    // The boxes have no label buddy, since each label's buddy is its slider, so they take
    // accessible names from the labels instead.
    NameBoxes();
    // Tab goes along the rows: each slider, then its box.
    QWidget* const order[] = {TrackBarBrightness, EditBrightness, TrackBarContrast, EditContrast,
                              TrackBarSaturation, EditSaturation, ButtonOk,         ButtonCancel};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    connect(TrackBarBrightness, &QSlider::valueChanged, this, [this] { TrackBarBrightnessChange(); });
    connect(TrackBarContrast, &QSlider::valueChanged, this, [this] { TrackBarContrastChange(); });
    connect(TrackBarSaturation, &QSlider::valueChanged, this, [this] { TrackBarSaturationChange(); });
    connect(ButtonOk, &QPushButton::clicked, this, [this] { ButtonOkClick(); });
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
}

void BrightnessDialog::BindLanguage(i18n::Language& language) {
    language.BindTitle("FormBrightness->Caption", *this);
    language.BindCaption("FormBrightness->LabelBrightness->Caption", *LabelBrightness);
    language.BindCaption("FormBrightness->LabelContrast->Caption", *LabelContrast);
    language.BindCaption("FormBrightness->LabelSaturation->Caption", *LabelSaturation);
    language.BindCaption("FormBrightness->ButtonCancel->Caption", *ButtonCancel);
    // The box names are copied from the label captions, so they are taken again once a language
    // has replaced those captions.
    language.AfterApply([this] { NameBoxes(); });
}

void BrightnessDialog::NameBoxes() {
    widgets::NameAfter(*EditBrightness, *LabelBrightness);
    widgets::NameAfter(*EditContrast, *LabelContrast);
    widgets::NameAfter(*EditSaturation, *LabelSaturation);
}

void BrightnessDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show by the program re-centres the dialog and resets the sliders.
    if (event->spontaneous()) return;
    // Puts the dialog's centre on the centre of the screen's available area.
    if (QScreen* desktop = screen()) move(desktop->availableGeometry().center() - rect().center());
    FormShow();
}

void BrightnessDialog::FormShow() {
    // Cleared so that a Cancel from an earlier use does not stop done() from keeping this use's
    // adjustment.
    cancelled_ = false;
    // A slider that the last use left away from 0 fires its change handler as it returns.
    TrackBarBrightness->setValue(0);
    // With brightness and contrast left at 30 and 20, the first reset sends (0, 20, 0) and this
    // one (0, 0, 0), so the target ends with no change.
    TrackBarContrast->setValue(0);
    TrackBarSaturation->setValue(0);
    EditBrightness->setText("0");
    EditContrast->setText("0");
    EditSaturation->setText("0");
}

void BrightnessDialog::TrackBarBrightnessChange() {
    EditBrightness->setText(QString::number(TrackBarBrightness->value()));
    ApplyAdjustment();
}

void BrightnessDialog::TrackBarContrastChange() {
    EditContrast->setText(QString::number(TrackBarContrast->value()));
    ApplyAdjustment();
}

void BrightnessDialog::TrackBarSaturationChange() {
    EditSaturation->setText(QString::number(TrackBarSaturation->value()));
    ApplyAdjustment();
}

// All three values go to the target, not only the one that moved, because the target adjusts its
// unchanged image each time; the values are absolute, not steps.
void BrightnessDialog::ApplyAdjustment() {
    target_.ApplyAdjustment(TrackBarBrightness->value(), TrackBarContrast->value(),
                            TrackBarSaturation->value());
}

void BrightnessDialog::ButtonOkClick() {
    accept();
}

void BrightnessDialog::ButtonCancelClick() {
    // Set before reject() so that done() skips KeepAdjustment, because Undo has already brought
    // back the image from before the adjustment.
    cancelled_ = true;
    target_.Undo();
    reject();
}

void BrightnessDialog::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, not the close box: it takes the adjustment back.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ButtonCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BrightnessDialog::done(int result) {
    // Both accept() and reject() arrive here, so this one check decides between keeping and
    // undoing for every way of closing.
    if (!cancelled_) target_.KeepAdjustment();
    QDialog::done(result);
}

}  // namespace velmora::preview
