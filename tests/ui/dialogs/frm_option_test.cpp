// frmOption through its widgets: the first show, the variants following their format, the move
// categories, btnInit, btnOk and btnCancel, and what a confirmed change hands to the main window.

#include "ui/dialogs/frm_option.h"

#include "check/file_pattern.h"
#include "dialog_fixture.h"

#include <QImage>
#include <QPushButton>
#include <functional>
#include <memory>

namespace {

// Works frmOption through its check boxes and buttons and compares the result with settings.
// show() builds the dialog once with a callback standing for the main window; the callback counts
// confirmed changes and records the file pattern that the settings give at that moment. Loading
// goes from settings to the boxes on each show, storing goes back only through btnOk, and
// btnCancel or Esc leaves settings alone. Library availability is the exception: it is read when
// the dialog is built, so dialog.reset() is needed to see it change.
class OptionTest : public DialogTest {
  protected:
    // Loads the dialog (as the main window does on the first show) and shows it.
    frmOption& show() {
        if (!dialog)
            dialog = std::make_unique<frmOption>(settings, store, [this] {
                ++confirmedChanges;
                // Computed inside the call and not afterwards, so the recorded pattern shows
                // whether the new settings were already stored when the callback ran.
                patternAfterChange = filePattern(settings);
            });
        dialog->showModeless();
        return *dialog;
    }

    // isVisible() would also be false for a box whose dialog or panel is not shown. isHidden()
    // tells whether the box itself was hidden.
    static bool offered(const QCheckBox* box) { return !box->isHidden(); }

    std::unique_ptr<frmOption> dialog;
    int confirmedChanges = 0;
    // Stays empty until a change is confirmed.
    QString patternAfterChange;
};

TEST_F(OptionTest, FirstShowWithDefaults) {
    frmOption& d = show();
    EXPECT_EQ(d.windowTitle(), "Option");
    EXPECT_EQ(d.ckbLZH->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckbZIP->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ckbARJ->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckbCAB->checkState(), Qt::Checked);
    // A missing library greys the box but leaves the stored value in it, so it is checked and
    // disabled at once.
    EXPECT_FALSE(d.ckbCAB->isEnabled()); // the fixture has no CAB library
    EXPECT_TRUE(offered(d.ckbLZH_EXE) && offered(d.ckbLZH_X) && offered(d.ckbLZH_LHA));
    // Hidden because ZIP is unchecked. ckbCAB_EXE below is hidden although CAB is checked, since
    // it also needs the library.
    EXPECT_FALSE(offered(d.ckbZIP_EXE));
    EXPECT_TRUE(offered(d.ckbARJ_EXE));
    EXPECT_FALSE(offered(d.ckbCAB_EXE));
    for (QCheckBox* box : d.ckbMoveOpt) {
        EXPECT_EQ(box->checkState(), Qt::Unchecked);
        // Moving is off by default, and the three categories can be changed only while it is on.
        EXPECT_FALSE(box->isEnabled());
    }
    EXPECT_FALSE(d.blnChange);
    EXPECT_FALSE(d.btnOk->isEnabled());
    EXPECT_TRUE(d.isVisible());
}

// Every control of the form: its caption, its panel and its place in twips.
TEST_F(OptionTest, ControlsSitWhereTheFormSaysInTwips) {
    frmOption& d = show();
    // Places are relative to the container in the same row. Three panels overlap the next format's
    // box by 15 twips: pnlLZH ends at 360 + 495 = 855 and ckbZIP starts at 840.
    // EveryPanelHasItsWholeBorder checks what is drawn there.
    const struct {
        QWidget* control;
        const char* caption;
        QWidget* container;
        TwipsRect twips;
    } rows[] = {
        {d.pnlOption, "", &d, {0, 0, 4890, 4455}},
        {d.ckbLZH, "LZH圧縮ファイル検査対象(.LZH)", d.pnlOption, {120, 120, 4695, 240}},
        {d.pnlLZH, "", d.pnlOption, {120, 360, 4695, 495}},
        {d.ckbLZH_EXE, ".EXE", d.pnlLZH, {240, 120, 1100, 240}},
        {d.ckbLZH_X, ".X", d.pnlLZH, {1320, 120, 1100, 255}},
        {d.ckbLZH_LHA, ".LHA", d.pnlLZH, {2400, 120, 1100, 255}},
        {d.ckbZIP, "ZIP圧縮ファイル検査対象(.ZIP)", d.pnlOption, {120, 840, 4695, 240}},
        {d.pnlZIP, "", d.pnlOption, {120, 1080, 4695, 495}},
        {d.ckbZIP_EXE, ".EXE", d.pnlZIP, {240, 120, 1100, 240}},
        {d.ckbARJ, "ARJ圧縮ファイル検査対象(.ARJ)", d.pnlOption, {120, 1560, 4695, 240}},
        {d.pnlARJ, "", d.pnlOption, {120, 1800, 4695, 495}},
        {d.ckbARJ_EXE, ".EXE", d.pnlARJ, {240, 120, 1100, 240}},
        {d.ckbCAB, "CAB圧縮ファイル検査対象(.CAB)", d.pnlOption, {120, 2280, 4695, 240}},
        {d.pnlCAB, "", d.pnlOption, {120, 2520, 4695, 495}},
        {d.ckbCAB_EXE, ".EXE", d.pnlCAB, {240, 120, 1100, 240}},
        {d.ckbMove, "異常ファイル移動", d.pnlOption, {120, 3120, 4695, 240}},
        {d.pnlMove, "", d.pnlOption, {120, 3360, 4695, 495}},
        {d.ckbMoveOpt[0], "異常", d.pnlMove, {240, 120, 1200, 240}},
        {d.ckbMoveOpt[1], "無効EXE", d.pnlMove, {1560, 120, 1200, 255}},
        {d.ckbMoveOpt[2], "個数不足", d.pnlMove, {2880, 120, 1200, 255}},
        {d.btnOk, "設定", d.pnlOption, {3600, 3960, 1095, 360}},
        {d.btnCancel, "ｷｬﾝｾﾙ", d.pnlOption, {2400, 3960, 1095, 360}},
        {d.btnInit, "初期値", d.pnlOption, {120, 3960, 1095, 375}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        EXPECT_EQ(geometryTwips(row.control), row.twips);
        EXPECT_EQ(row.control->parentWidget(), row.container);
        if (auto* button = qobject_cast<QAbstractButton*>(row.control)) {
            EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
        }
    }
    EXPECT_EQ(d.size(), QSize(twipsToPixels(4890, &d), twipsToPixels(4485, &d)));
    EXPECT_EQ(d.helpContext(), 10000);
    // Neither flag may be set; a result with just one of them would fail too.
    EXPECT_FALSE(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// Light grey check boxes with black text.
TEST_F(OptionTest, CheckBoxColours) {
    frmOption& d = show();
    for (QCheckBox* box : d.findChildren<QCheckBox*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_TRUE(box->autoFillBackground());
        EXPECT_EQ(box->palette().color(QPalette::Window), QColor(192, 192, 192));
        EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    // Four boxes for LZH, two each for ZIP, ARJ and CAB, and four for moving. The count makes sure
    // that the loop above has seen them all.
    EXPECT_EQ(d.findChildren<QCheckBox*>().size(), 14);
}

TEST_F(OptionTest, TabOrder) {
    frmOption& d = show();
    // btnInit comes last, although it is the leftmost of the three buttons.
    expectTabOrder({d.ckbLZH, d.ckbLZH_EXE, d.ckbLZH_X, d.ckbLZH_LHA, d.ckbZIP, d.ckbZIP_EXE,
                    d.ckbARJ, d.ckbARJ_EXE, d.ckbCAB, d.ckbCAB_EXE, d.ckbMove, d.ckbMoveOpt[0],
                    d.ckbMoveOpt[1], d.ckbMoveOpt[2], d.btnOk, d.btnCancel, d.btnInit});
}

TEST_F(OptionTest, FontSetGivesTheUsersFont) {
    useFont();
    frmOption& d = show();
    expectUserFont({&d, d.ckbLZH, d.ckbLZH_X, d.ckbLZH_EXE, d.ckbLZH_LHA, d.ckbZIP, d.ckbZIP_EXE,
                    d.ckbARJ, d.ckbARJ_EXE, d.ckbCAB, d.ckbCAB_EXE, d.btnCancel, d.btnInit, d.btnOk,
                    d.ckbMove, d.ckbMoveOpt[0], d.ckbMoveOpt[1], d.ckbMoveOpt[2]});
}

// The library boxes are greyed when the dialog is loaded, not on every show; a dialog loaded
// again (after a font change) greys them afresh.
TEST_F(OptionTest, DllDisableRunsOncePerLoad) {
    settings[ARJ].available = false;
    show();
    EXPECT_FALSE(dialog->ckbARJ->isEnabled());
    EXPECT_FALSE(dialog->ckbARJ_EXE->isEnabled());
    EXPECT_TRUE(dialog->ckbLZH->isEnabled());
    // Hides the dialog but keeps the object, so the next show() is a second show and not a new
    // load.
    click(dialog->btnCancel);
    settings[ARJ].available = true;
    settings[LZH].available = false;
    show();
    // ARJ is available by now and LZH is not, yet the boxes still reflect the state at loading.
    EXPECT_FALSE(dialog->ckbARJ->isEnabled());
    EXPECT_TRUE(dialog->ckbLZH->isEnabled());
    dialog.reset();
    show();
    EXPECT_TRUE(dialog->ckbARJ->isEnabled());
    for (QCheckBox* box :
         {dialog->ckbLZH, dialog->ckbLZH_EXE, dialog->ckbLZH_X, dialog->ckbLZH_LHA})
        EXPECT_FALSE(box->isEnabled()) << box->objectName().toStdString();
}

// Loading a value is a click when it changes: the variants follow the stored format switches.
TEST_F(OptionTest, LoadedSwitchesShowAndHideTheirVariants) {
    settings[ZIP].enabled = true;
    frmOption& d = show();
    EXPECT_TRUE(offered(d.ckbZIP_EXE));
    // The second part uses the same dialog again, so the variants have to be hidden by loading
    // alone, without a click from the user.
    click(d.btnCancel);
    settings[LZH].enabled = settings[ZIP].enabled = false;
    show();
    for (QCheckBox* v : {d.ckbLZH_EXE, d.ckbLZH_X, d.ckbLZH_LHA, d.ckbZIP_EXE})
        EXPECT_FALSE(offered(v)) << v->objectName().toStdString();
    EXPECT_TRUE(offered(d.ckbARJ_EXE));
    // Loading switched boxes over, but that must not count as a change to confirm.
    EXPECT_FALSE(d.btnOk->isEnabled());
}

// Each box loads from its own setting and stores into it, and into no other.
TEST_F(OptionTest, EachBoxIsBoundToItsOwnSetting) {
    settings.Dir_Out_Yuko = true; // so the move categories can be clicked
    settings[ZIP].enabled = true; // so ckbZIP_EXE is offered
    // Each row pairs a box with an accessor for its setting. The accessors name bool& as their
    // result because a lambda would otherwise return a copy, and the test also writes through
    // them. The variants come before the format switches, as each row leaves its setting flipped:
    // with ZIP switched off first, ckbZIP_EXE would no longer be offered for its own row.
    const struct {
        QCheckBox* frmOption::*box;
        std::function<bool&(Settings&)> setting;
    } rows[] = {
        {&frmOption::ckbLZH_EXE, [](Settings& s) -> bool& { return s[LZH].exe; }},
        {&frmOption::ckbLZH_X, [](Settings& s) -> bool& { return s[LZH].x; }},
        {&frmOption::ckbLZH_LHA, [](Settings& s) -> bool& { return s[LZH].lha; }},
        {&frmOption::ckbZIP_EXE, [](Settings& s) -> bool& { return s[ZIP].exe; }},
        {&frmOption::ckbARJ_EXE, [](Settings& s) -> bool& { return s[ARJ].exe; }},
        {&frmOption::ckbZIP, [](Settings& s) -> bool& { return s[ZIP].enabled; }},
        {&frmOption::ckbARJ, [](Settings& s) -> bool& { return s[ARJ].enabled; }},
        {&frmOption::ckbLZH, [](Settings& s) -> bool& { return s[LZH].enabled; }},
        {&frmOption::ckbMove, [](Settings& s) -> bool& { return s.Dir_Out_Yuko; }},
    };
    for (const auto& row : rows) {
        frmOption& d = show();
        QCheckBox* box = d.*row.box;
        SCOPED_TRACE(box->objectName().toStdString());
        Settings expected = settings;
        EXPECT_EQ(box->checkState() == Qt::Checked, row.setting(settings));
        click(box);
        click(d.btnOk);
        // Flips the one expected field. The whole of settings is compared next, so a box that also
        // wrote into another field fails here.
        row.setting(expected) = !row.setting(expected);
        EXPECT_EQ(settings, expected);
        // Keeps a failed row from upsetting the rows after it.
        settings = expected;
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The last row of the table switched moving off, and the categories cannot be clicked
        // without it.
        settings.Dir_Out_Yuko = true;
        frmOption& d = show();
        Settings expected = settings;
        click(d.ckbMoveOpt[i]);
        click(d.btnOk);
        // Earlier passes stay in force: expected was copied from settings, so in the second pass
        // Move[0] is already true and only Move[1] is added.
        expected.Move[i] = true;
        EXPECT_EQ(settings, expected);
        show();
        EXPECT_EQ(d.ckbMoveOpt[i]->checkState(), Qt::Checked);
    }
}

// Each format's variants are offered only while the format is checked, and keep their values.
TEST_F(OptionTest, VariantsFollowTheirFormat) {
    settings[ZIP].enabled = true;
    // LZH's .X is left off, so the three LZH boxes hold different values and one that came back
    // wrongly checked or cleared would be noticed.
    settings[LZH].exe = settings[LZH].lha = settings[ZIP].exe = settings[ARJ].exe = true;
    frmOption& d = show();
    const struct {
        QCheckBox* format;
        std::vector<QCheckBox*> variants;
        std::vector<Qt::CheckState> values;
    } rows[] = {
        {d.ckbLZH,
         {d.ckbLZH_EXE, d.ckbLZH_X, d.ckbLZH_LHA},
         {Qt::Checked, Qt::Unchecked, Qt::Checked}},
        {d.ckbZIP, {d.ckbZIP_EXE}, {Qt::Checked}},
        {d.ckbARJ, {d.ckbARJ_EXE}, {Qt::Checked}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format->objectName().toStdString());
        // The first click switches the format off and hides its variants, the second brings them
        // back with the values they had.
        click(row.format);
        for (QCheckBox* v : row.variants)
            EXPECT_FALSE(offered(v));
        click(row.format);
        for (size_t i = 0; i < row.variants.size(); ++i) {
            EXPECT_TRUE(offered(row.variants[i]));
            EXPECT_EQ(row.variants[i]->checkState(), row.values[i]);
        }
    }
}

// With CAB.DLL the CAB switch and its self-extractor box work as ARJ's do.
TEST_F(OptionTest, WithCabDllTheCabBoxesAreOffered) {
    settings[CAB].available = true;
    frmOption& d = show();
    EXPECT_TRUE(d.ckbCAB->isEnabled());
    EXPECT_TRUE(offered(d.ckbCAB_EXE));
    // Checked before CAB is switched off and on again, so the stored value at the end shows that
    // hiding the box did not clear it.
    click(d.ckbCAB_EXE);
    click(d.ckbCAB);
    EXPECT_FALSE(offered(d.ckbCAB_EXE));
    click(d.ckbCAB);
    EXPECT_TRUE(offered(d.ckbCAB_EXE));
    click(d.btnOk);
    EXPECT_TRUE(settings[CAB].exe);
    EXPECT_TRUE(settings[CAB].enabled);
}

TEST_F(OptionTest, WithoutCabDllCabExeIsNeverOfferedYetLoadedSavedAndReset) {
    settings[CAB].exe = true;
    frmOption& d = show();
    EXPECT_EQ(d.ckbCAB_EXE->checkState(), Qt::Checked);
    EXPECT_FALSE(offered(d.ckbCAB_EXE));
    // Any change will do: without one btnOk stays disabled and nothing would be stored. The CAB
    // value must come through it untouched.
    click(d.ckbLZH_X);
    click(d.btnOk);
    EXPECT_TRUE(settings[CAB].exe);

    show();
    EXPECT_EQ(d.ckbCAB_EXE->checkState(), Qt::Checked);
    click(d.btnInit);
    // btnInit reaches the box although it is hidden, and the confirmation below stores the cleared
    // value.
    EXPECT_EQ(d.ckbCAB_EXE->checkState(), Qt::Unchecked);
    EXPECT_FALSE(offered(d.ckbCAB_EXE));
    click(d.btnOk);
    EXPECT_FALSE(settings[CAB].exe);
}

TEST_F(OptionTest, MoveCategoriesAreGreyedButKeptWhileMovingIsOff) {
    settings.Move = {true, false, true};
    frmOption& d = show();
    for (QCheckBox* box : d.ckbMoveOpt)
        EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(d.ckbMoveOpt[0]->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckbMoveOpt[1]->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ckbMoveOpt[2]->checkState(), Qt::Checked);

    click(d.ckbMove);
    for (QCheckBox* box : d.ckbMoveOpt)
        EXPECT_TRUE(box->isEnabled());
    // Changed during the short time that moving is on. Switching it off again greys the box but
    // must not undo the click.
    click(d.ckbMoveOpt[1]);
    click(d.ckbMove);
    for (QCheckBox* box : d.ckbMoveOpt)
        EXPECT_FALSE(box->isEnabled());
    click(d.btnOk);
    EXPECT_FALSE(settings.Dir_Out_Yuko);
    // All three categories are stored although moving is off, so they are there when it is
    // switched on again.
    EXPECT_EQ(settings.Move, (std::array<bool, 3>{true, true, true}));
}

TEST_F(OptionTest, InitThenCancelChangesNothing) {
    // These values all differ from the initial ones, so each check after btnInit sees a real
    // change, and each check after cancelling sees the stored value return.
    settings[ZIP].enabled = true;
    settings[LZH].x = true;
    settings.Dir_Out_Yuko = true;
    settings.Move = {false, true, false};
    const Settings before = settings;
    frmOption& d = show();
    click(d.btnInit);
    EXPECT_TRUE(d.btnOk->isEnabled());
    EXPECT_EQ(d.ckbZIP->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ckbLZH_X->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ckbMove->checkState(), Qt::Unchecked);
    for (QCheckBox* box : d.ckbMoveOpt) {
        EXPECT_EQ(box->checkState(), Qt::Unchecked);
        EXPECT_FALSE(box->isEnabled());
    }
    click(d.btnCancel);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(settings, before);
    // btnInit alters the boxes and nothing else; neither it nor cancelling calls the main window.
    EXPECT_EQ(confirmedChanges, 0);

    // The same dialog is loaded again from settings, which throws away the initial values left in
    // its boxes.
    show();
    EXPECT_EQ(d.ckbZIP->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckbLZH_X->checkState(), Qt::Checked);
    EXPECT_EQ(d.ckbMoveOpt[1]->checkState(), Qt::Checked);
    EXPECT_TRUE(d.ckbMoveOpt[1]->isEnabled());
    EXPECT_FALSE(d.btnOk->isEnabled());
}

// Init gives the boxes of a format without a library the initial values too; they stay greyed.
TEST_F(OptionTest, InitAlsoSetsTheBoxesOfAMissingLibrary) {
    settings[ZIP].available = false;
    // Both differ from the initial values, so the two checks at the end show that greyed boxes are
    // reset and also stored.
    settings[ZIP].enabled = settings[ZIP].exe = true;
    frmOption& d = show();
    EXPECT_FALSE(d.ckbZIP->isEnabled());
    EXPECT_FALSE(d.ckbZIP_EXE->isEnabled());
    click(d.btnInit);
    EXPECT_EQ(d.ckbZIP->checkState(), Qt::Unchecked);
    EXPECT_FALSE(d.ckbZIP->isEnabled());
    click(d.btnOk);
    EXPECT_FALSE(settings[ZIP].enabled);
    EXPECT_FALSE(settings[ZIP].exe);
}

TEST_F(OptionTest, ClickingABoxTwiceStillCountsAsAChange) {
    const Settings before = settings;
    frmOption& d = show();
    click(d.ckbARJ_EXE);
    click(d.ckbARJ_EXE);
    // The mark is set by the click itself and not by comparing values, so it remains although the
    // second click restored the first state.
    EXPECT_TRUE(d.blnChange);
    EXPECT_TRUE(d.btnOk->isEnabled());
    click(d.btnOk);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(settings, before);
    EXPECT_EQ(confirmedChanges, 1); // the main window's lists are emptied all the same
}

TEST_F(OptionTest, ConfirmingWithoutAChangeIsNotPossible) {
    frmOption& d = show();
    // btnOk is disabled right after the show, so the press has no effect: the dialog stays open
    // and nobody is called.
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(confirmedChanges, 0);
}

TEST_F(OptionTest, AllFourFormatsOffIsAcceptedAndTheMainWindowRebuildsItsPattern) {
    // Set here because ckbCAB is greyed without its library and cannot be clicked. ZIP is off by
    // default, so two clicks are enough for the rest.
    settings[CAB].enabled = false;
    frmOption& d = show();
    click(d.ckbLZH);
    click(d.ckbARJ);
    click(d.btnOk);
    for (Format f : {LZH, ZIP, ARJ, CAB})
        EXPECT_FALSE(settings[f].enabled) << f;
    EXPECT_EQ(confirmedChanges, 1);
    // The main window is called after the settings were stored.
    EXPECT_EQ(patternAfterChange, kNoFilePattern);
}

TEST_F(OptionTest, AConfirmedChangeReachesTheMainWindowWithTheNewSettings) {
    frmOption& d = show();
    click(d.ckbZIP);
    click(d.ckbZIP_EXE);
    click(d.ckbLZH_LHA);
    click(d.btnOk);
    EXPECT_EQ(confirmedChanges, 1);
    // LZH and ARJ are on by default and ZIP is added by the click, which gives the first three
    // entries; the clicked variants follow them. CAB is enabled in the settings too, but without
    // its library it adds no *.CAB.
    EXPECT_EQ(patternAfterChange, "*.LZH;*.ZIP;*.ARJ;*.EXE;*.LHA");
}

// Enter on a check box presses no button (the dialog has no default button); Esc is ｷｬﾝｾﾙ.
TEST_F(OptionTest, EnterOnABoxConfirmsNothingAndEscCancels) {
    frmOption& d = show();
    // Enables btnOk, so that Enter would have something to confirm if it did reach the button.
    click(d.ckbZIP);
    d.ckbZIP->setFocus();
    QTest::keyClick(d.ckbZIP, Qt::Key_Return);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(confirmedChanges, 0);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(confirmedChanges, 0);
    // ZIP was checked in the dialog when Esc closed it, and the setting keeps its old value.
    EXPECT_FALSE(settings[ZIP].enabled);
}

} // namespace

namespace {

// Each panel of variant boxes is drawn whole: its border all round, also where the next format's
// check box begins on the panel's last line.
TEST_F(OptionTest, EveryPanelHasItsWholeBorder) {
    frmOption& d = show();
    // Renders the dialog with all its children, so the picture shows which widget ends up on top
    // where two overlap.
    const QImage shot = d.grab().toImage();
    for (Panel3D* panel : {d.pnlLZH, d.pnlZIP, d.pnlARJ, d.pnlCAB, d.pnlMove}) {
        SCOPED_TRACE(panel->objectName().toStdString());
        // The panel's rectangle in the dialog's coordinates, which are those of the picture.
        // right() and bottom() are the last column and row inside it, so they lie on the border.
        const QRect r(panel->mapTo(&d, QPoint(0, 0)), panel->size());
        // The middle of the right border serves as the reference colour, as no other box reaches
        // it. For pnlLZH the box of the next format begins at 840 while the panel ends at 855, so
        // drawn over the panel it would paint its grey across the bottom line, and the two checks
        // below would differ.
        const QColor side = shot.pixelColor(r.right(), r.center().y());
        EXPECT_EQ(shot.pixelColor(r.right(), r.bottom()), side) << "the right border's last pixel";
        EXPECT_EQ(shot.pixelColor(r.center().x(), r.bottom()), side) << "the bottom border";
    }
}

} // namespace
