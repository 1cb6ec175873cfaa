// frmAbout: the library lines filled from the top, VerMake, the fixed texts and colours, the
// tooltip on the workers' confinement.

#include "ui/dialogs/frm_about.h"

#include "check/worker_sandbox.h"
#include "dialog_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

// Builds the about box from the fixture's settings and store and reads its widgets directly. Each
// test prepares what the box depends on first (library availability, load problems, the user's
// font, the sandbox variable), then constructs frmAbout and compares labels, tooltips, colours and
// geometry with fixed expectations. VerMake is tested apart from any dialog, as it is a static
// function that the version texts in the library lines agree with. The last test drives one box
// through two rounds of showing and closing by key.
class AboutTest : public DialogTest {};

// The version is a count of hundredths, split into a whole part and two padded digits: 5 gives 0
// and 05, so "0.05". The sign has to be handled apart from the whole part, since -1 has a whole
// part of 0 and would lose its minus. -32768 is in the table because its positive counterpart does
// not fit into int16_t.
TEST_F(AboutTest, VerMake) {
    const struct {
        int16_t version;
        const char* text;
    } rows[] = {{142, "1.42"}, {100, "1.00"},   {50, "0.50"},      {5, "0.05"},        {0, "0.00"},
                {-1, "-0.01"}, {-150, "-1.50"}, {32767, "327.67"}, {-32768, "-327.68"}};
    for (const auto& row : rows)
        EXPECT_EQ(frmAbout::VerMake(row.version), row.text) << row.version;
}

TEST_F(AboutTest, LibraryLinesFillFromTheTopInTheOrderLzhZipArjCab) {
    // The fourth row shows the closing up: without ZIP, ARJ moves from the third line to the
    // second and CAB from the fourth to the third, which leaves the blank at the end and not in
    // the middle.
    const struct {
        bool lzh, zip, arj, cab;
        std::array<const char*, 4> lines;
    } rows[] = {
        {false, false, true, false, {"UNARJ.DLL Ver.0.50", "", "", ""}},
        {true,
         true,
         true,
         false,
         {"UNLHA.DLL Ver.1.42", "UNZIP.DLL Ver.1.00", "UNARJ.DLL Ver.0.50", ""}},
        {true,
         true,
         true,
         true,
         {"UNLHA.DLL Ver.1.42", "UNZIP.DLL Ver.1.00", "UNARJ.DLL Ver.0.50", "CAB.DLL Ver.1.00"}},
        {true,
         false,
         true,
         true,
         {"UNLHA.DLL Ver.1.42", "UNARJ.DLL Ver.0.50", "CAB.DLL Ver.1.00", ""}},
        {false, false, false, false, {"", "", "", ""}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lines[0]);
        settings[LZH].available = row.lzh;
        settings[ZIP].available = row.zip;
        settings[ARJ].available = row.arj;
        settings[CAB].available = row.cab;
        // A new box for each row, built after the four switches are set, so no text from the row
        // before can remain in its labels.
        frmAbout d(settings, store);
        d.showModeless();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(d.lblVer[i]->text(), row.lines[i]) << i;
    }
}

// A library that is there but could not be loaded says why, under those found, the loader's
// reason whole in its tooltip.
TEST_F(AboutTest, ALibraryThatCannotBeLoadedSaysWhy) {
    settings[LZH].available = true;
    settings[ZIP].available = settings[ARJ].available = false;
    settings[ZIP].loadProblem = QStringLiteral("invalid ELF header");
    settings[ARJ].loadProblem = QStringLiteral("does not export Unarj");
    frmAbout d(settings, store);
    d.showModeless();
    EXPECT_EQ(d.lblVer[0]->text(), "UNLHA.DLL Ver.1.42");
    EXPECT_EQ(d.lblVer[1]->text(), "UNZIP.DLL を読み込めません: invalid ELF header");
    EXPECT_EQ(d.lblVer[1]->toolTip(), "invalid ELF header");
    EXPECT_EQ(d.lblVer[2]->text(), "UNARJ.DLL を読み込めません: does not export Unarj");
    // This test sets neither availability nor a load problem for CAB, and a library with neither
    // gets no line at all.
    EXPECT_EQ(d.lblVer[3]->text(), "");
}

TEST_F(AboutTest, FixedTextsColoursAndGeometry) {
    frmAbout d(settings, store);
    d.showModeless();
    EXPECT_EQ(d.windowTitle(), "About");
    EXPECT_EQ(d.helpContext(), 12000);
    // Twips are 1/1440 inch, so 15 of them make a pixel at 96 dpi; the expected size goes through
    // the same conversion for the dialog's own screen.
    EXPECT_EQ(d.size(), QSize(twipsToPixels(3375, &d), twipsToPixels(2910, &d)));
    const struct {
        QLabel* label;
        const char* text;
        QColor colour;
        TwipsRect twips;
    } rows[] = {
        {d.lblAboutProgName, "Tessarine for Win16", QColor(0, 0, 255), {120, 120, 3135, 255}},
        {d.lblAboutVersion, "Ver.1.02", QColor(255, 0, 255), {120, 360, 3135, 255}},
        {d.lblAboutTitle,
         "圧縮ファイル連続検査ﾌﾟﾛｸﾞﾗﾑ",
         QColor(128, 64, 64),
         {120, 600, 3135, 255}},
        {d.lblAboutName, "Tessarine 開発チーム", QColor(255, 255, 0), {960, 840, 2295, 255}},
        {d.lblVer[0], "UNLHA.DLL Ver.1.42", QColor(64, 64, 0), {120, 1320, 3135, 255}},
        {d.lblVer[1], "UNZIP.DLL Ver.1.00", QColor(64, 64, 0), {120, 1560, 3135, 255}},
        {d.lblVer[2], "UNARJ.DLL Ver.0.50", QColor(64, 64, 0), {120, 1800, 3135, 255}},
        {d.lblVer[3], "", QColor(64, 64, 0), {120, 2040, 3135, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label->objectName().toStdString());
        EXPECT_EQ(row.label->text(), QString::fromUtf8(row.text));
        EXPECT_EQ(row.label->palette().color(QPalette::WindowText), row.colour);
        // alignment() is a set of flags that also holds the vertical part, so the horizontal flag
        // is masked out instead of compared for equality.
        EXPECT_TRUE(row.label->alignment() & Qt::AlignHCenter);
        EXPECT_EQ(geometryTwips(row.label), row.twips);
    }
    // Qt gives a widget's position relative to its parent, so the places in this test hold only
    // while these controls are children of pnlAbout.
    for (QWidget* w : std::initializer_list<QWidget*>{d.lblAboutProgName, d.imgAbout, d.btnOK})
        EXPECT_EQ(w->parentWidget(), d.pnlAbout);
    EXPECT_EQ(d.pnlAbout->parentWidget(), &d);
    EXPECT_EQ(geometryTwips(d.pnlAbout), (TwipsRect{0, 0, 3375, 2895}));
    EXPECT_EQ(geometryTwips(d.imgAbout), (TwipsRect{240, 840, 480, 495}));
    EXPECT_EQ(geometryTwips(d.btnOK), (TwipsRect{120, 2400, 3135, 375}));
    EXPECT_EQ(d.btnOK->text(), "ＯＫ");
    EXPECT_TRUE(d.btnOK->isDefault());
    // Its own icon, not the program's.
    EXPECT_FALSE(d.windowIcon().isNull());
    // A widget without an icon of its own reports the application's, so the check for null alone
    // would not tell the two apart; copies of one icon share a cache key, and a different key
    // means a different icon.
    EXPECT_NE(d.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
}

// The tooltip over the box says how the workers are confined, or that this kernel offers nothing.
TEST_F(AboutTest, TheToolTipSaysHowTheWorkersAreConfined) {
    // Taken before the variable below is set, so it describes what the running kernel really
    // offers and the first block holds on any machine.
    const WorkerConfinement offered = offeredConfinement();
    {
        frmAbout d(settings, store);
        const QString tip = d.pnlAbout->toolTip();
        EXPECT_EQ(tip.startsWith(u"検査用プログラムの隔離: "_qs), offered.confined())
            << tip.toStdString();
        // An ABI of 0 means the text must not name Landlock's ABI at all; with 3 it must contain
        // "Landlock ABI 3".
        EXPECT_EQ(tip.contains(u"Landlock ABI %1"_qs.arg(offered.landlockAbi)),
                  offered.landlockAbi > 0);
        EXPECT_EQ(tip.contains(u"システムコールフィルタ"_qs),
                  offered.confined() && offered.seccomp);
    }
    // The variable has to be in place while the box is constructed, and is removed straight
    // afterwards so that later tests in this process do not inherit it. The tooltip is read after
    // the removal.
    setenv("TESSARINE_SANDBOX_WITHOUT", "landlock seccomp", 1);
    frmAbout d(settings, store);
    unsetenv("TESSARINE_SANDBOX_WITHOUT");
    EXPECT_EQ(d.pnlAbout->toolTip(),
              u"検査用プログラムは隔離されていません（このカーネルには Landlock "
              "もシステムコールフィルタもありません）"_qs);
}

TEST_F(AboutTest, FontSetGivesTheUsersFont) {
    useFont();
    frmAbout d(settings, store);
    expectUserFont({&d, d.pnlAbout, d.btnOK, d.lblAboutTitle, d.lblAboutName, d.lblAboutVersion,
                    d.lblVer[0], d.lblVer[1], d.lblVer[2], d.lblVer[3], d.lblAboutProgName});
}

// Enter presses OK; Esc does what OK does too, as in every box with one button.
TEST_F(AboutTest, EnterAndEscPressOkWhichHides) {
    frmAbout d(settings, store);
    // One box serves both keys, so the second pass also shows that it can be opened again after
    // being hidden.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        d.showModeless();
        // Without this check a box still hidden from the pass before would satisfy the expectation
        // after the key.
        ASSERT_TRUE(d.isVisible());
        QTest::keyClick(&d, key);
        EXPECT_FALSE(d.isVisible());
    }
}

} // namespace
