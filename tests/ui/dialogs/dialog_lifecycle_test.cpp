// What the three dialogs share: position keys read on load and written on unload (destruction)
// only by a dialog that was shown, F1 opening the dialog's help topic, and Esc.

#include "ui/dialogs/frm_about.h"
#include "ui/dialogs/frm_default.h"
#include "ui/dialogs/frm_option.h"

#include "dialog_fixture.h"
#include "ui/widgets/help_viewer.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBrowser>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

struct DialogKind {
    const char* name;
    std::function<std::unique_ptr<DialogBase>(Settings&, SettingsStore&, QWidget*)> load;
    QStringList keys;
    int helpContext;
};

const DialogKind kDialogs[] = {
    {"frmOption",
     [](Settings& s, SettingsStore& st, QWidget* p) {
         return std::make_unique<frmOption>(
             s, st, [] {}, p);
     },
     {"Option_Left", "Option_Top"},
     10000},
    {"frmDefault",
     [](Settings& s, SettingsStore& st, QWidget* p) {
         return std::make_unique<frmDefault>(s, st, p);
     },
     {"Default_Left", "Default_Top", "Default_Width", "Default_Height"},
     9000},
    {"frmAbout",
     [](Settings& s, SettingsStore& st, QWidget* p) {
         return std::make_unique<frmAbout>(s, st, p);
     },
     {"About_Left", "About_Top"},
     12000},
};

class DialogLifecycleTest : public DialogTest {
  protected:
    void TearDown() override { WinHelp(nullptr, HELP_QUIT, 0); }
};

TEST_F(DialogLifecycleTest, ADialogNeverShownWritesNothing) {
    for (const DialogKind& kind : kDialogs) {
        kind.load(settings, store, nullptr).reset();
        for (const QString& key : kind.keys)
            EXPECT_EQ(stored(key), "absent") << kind.name;
    }
}

// A sizable dialog's stored size, 466.67 x 300 pixels (the first start's 5000 twips are narrower
// than frmDefault allows).
TEST_F(DialogLifecycleTest, AnUnmovedDialogWritesItsStoredPositionBackExactly) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        if (kind.keys.size() > 2) {
            store.write(kind.keys[2], QStringLiteral("7000"));
            store.write(kind.keys[3], QStringLiteral("4500"));
        }
        auto dialog = kind.load(settings, store, nullptr);
        EXPECT_EQ(dialog->pos(),
                  QPoint(twipsToPixels(100, dialog.get()), twipsToPixels(100, dialog.get())));
        dialog->showModeless();
        dialog->hide();
        dialog.reset();
        // 100 twips is 6.67 pixels; what was read comes back, not the rounded pixels.
        EXPECT_EQ(stored(kind.keys[0]), "100");
        EXPECT_EQ(stored(kind.keys[1]), "100");
        if (kind.keys.size() > 2) {
            EXPECT_EQ(stored(kind.keys[2]), "7000");
            EXPECT_EQ(stored(kind.keys[3]), "4500");
        }
    }
}

TEST_F(DialogLifecycleTest, AMovedDialogWritesWhereItIsAndReadsItOnTheNextLoad) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        auto dialog = kind.load(settings, store, nullptr);
        dialog->showModeless();
        dialog->move(200, 120);
        if (kind.keys.size() > 2) dialog->resize(500, 300);
        dialog->hide();
        dialog.reset();
        EXPECT_EQ(stored(kind.keys[0]), "3000");
        EXPECT_EQ(stored(kind.keys[1]), "1800");
        if (kind.keys.size() > 2) {
            EXPECT_EQ(stored(kind.keys[2]), "7500");
            EXPECT_EQ(stored(kind.keys[3]), "4500");
        }
        dialog = kind.load(settings, store, nullptr);
        EXPECT_EQ(dialog->pos(), QPoint(200, 120));
    }
}

// As the main window: a position on no screen comes onto the nearest one (the offscreen screen),
// whole, and is written back where it came; one partly off the right and bottom edges stays.
TEST_F(DialogLifecycleTest, APositionOnNoScreenComesOntoTheNearest) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        store.write(kind.keys[0], QStringLiteral("-90000"));
        store.write(kind.keys[1], QStringLiteral("90000"));
        auto dialog = kind.load(settings, store, nullptr);
        dialog->showModeless();
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint placed(screen.left(), screen.bottom() + 1 - dialog->height());
        EXPECT_EQ(dialog->pos(), placed);
        dialog->hide();
        dialog.reset();
        EXPECT_EQ(stored(kind.keys[0]), QString::number(placed.x() * 15));
        EXPECT_EQ(stored(kind.keys[1]), QString::number(placed.y() * 15));

        const QPoint corner = screen.bottomRight() - QPoint(50, 50);
        store.write(kind.keys[0], QString::number(corner.x() * 15));
        store.write(kind.keys[1], QString::number(corner.y() * 15));
        dialog = kind.load(settings, store, nullptr);
        dialog->showModeless();
        EXPECT_EQ(dialog->pos(), corner);
    }
}

// A key edited by hand into something that is not a number counts as missing.
TEST_F(DialogLifecycleTest, APositionKeyThatIsNotANumberGivesTheDefault) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        for (const QString& key : kind.keys)
            store.write(key, QStringLiteral("abc"));
        auto dialog = kind.load(settings, store, nullptr);
        const int hundred = twipsToPixels(100, dialog.get());
        EXPECT_EQ(dialog->pos(), QPoint(hundred, hundred));
        if (kind.keys.size() > 2) {
            // No narrower than the dialog allows.
            const int fiveThousand = twipsToPixels(5000, dialog.get());
            EXPECT_EQ(dialog->size(),
                      QSize(std::max(fiveThousand, dialog->minimumWidth()), fiveThousand));
        }
    }
}

TEST_F(DialogLifecycleTest, F1OpensTheDialogsTopicInAHelpWindowOfItsOwn) {
    QWidget mainWindow;
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        auto dialog = kind.load(settings, store, &mainWindow);
        dialog->showModeless();
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        HelpWindow* help = currentHelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->browser()->source().fragment(), QString::number(kind.helpContext));
        // A window of its own, so it outlives the dialog.
        EXPECT_EQ(help->parentWidget(), nullptr);
        dialog.reset();
        EXPECT_EQ(currentHelpWindow(), help);
    }
}

// Esc closes every dialog: frmDefault and frmOption cancel, frmAbout answers with its one button.
TEST_F(DialogLifecycleTest, EscClosesEveryDialog) {
    for (const DialogKind& kind : kDialogs) {
        SCOPED_TRACE(kind.name);
        auto dialog = kind.load(settings, store, nullptr);
        dialog->showModeless();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        EXPECT_FALSE(dialog->isVisible());
    }
}

// Enter and the keypad's Enter click the focused push button of every dialog, as Space does (a
// button that hides the dialog hides it: it is shown again for the next key).
TEST_F(DialogLifecycleTest, EnterClicksTheFocusedButton) {
    for (const DialogKind& kind : kDialogs) {
        auto dialog = kind.load(settings, store, nullptr);
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        ASSERT_FALSE(buttons.isEmpty()) << kind.name;
        for (QPushButton* button : buttons) {
            SCOPED_TRACE(std::string(kind.name) + " " + button->objectName().toStdString());
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            for (auto [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                          std::pair{Qt::Key_Enter, Qt::KeypadModifier},
                                          std::pair{Qt::Key_Space, Qt::NoModifier}}) {
                dialog->showModeless();
                button->setEnabled(true); // 設定 waits for a change
                button->setFocus();
                ASSERT_EQ(dialog->focusWidget(), button);
                QTest::keyClick(button, key, modifiers);
            }
            EXPECT_EQ(clicked.count(), 3);
        }
    }
}

} // namespace
