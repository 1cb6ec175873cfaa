#pragma once
// What every dialog test starts from: a settings store in a temporary folder, the settings read
// from it (so the first-start defaults), all three libraries present, and helpers that act
// through the widgets as a user would.

#include "app/settings.h"
#include "app/settings_store.h"
#include "ui/widgets/panel3d.h"
#include "ui/widgets/twips.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class DialogTest : public testing::Test {
  protected:
    DialogTest() : store(dir.filePath(QStringLiteral("TESSAR.INI"))) {
        Setting_Load(settings, store);
        for (Format f : {LZH, ZIP, ARJ})
            settings[f].available = true;
        settings[LZH].version = 142;
        settings[ZIP].version = 100;
        settings[ARJ].version = 50;
        settings[CAB].version = 100;
    }

    // A click where the user would click: on the box's indicator.
    static void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << button->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
    }

    // The next control Tab reaches after `from`: the next one in the focus chain that takes Tab
    // and is not part of `from` itself (a list's viewport, a combo box's editor).
    static QWidget* nextTabStop(QWidget* from) {
        QWidget* w = from->nextInFocusChain();
        while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || from->isAncestorOf(w)))
            w = w->nextInFocusChain();
        return w;
    }
    static void expectTabOrder(std::initializer_list<QWidget*> order) {
        QWidget* previous = nullptr;
        for (QWidget* w : order) {
            if (previous) {
                EXPECT_EQ(nextTabStop(previous), w)
                    << "after " << previous->objectName().toStdString() << " expected "
                    << w->objectName().toStdString();
            }
            previous = w;
        }
    }

    // The user's font, as a font command would have stored it.
    void useFont() {
        settings.Font_Name = QStringLiteral("IPAGothic");
        settings.Font_Size = 9;
        settings.Font_Bold = true;
        settings.Font_Italic = true;
    }
    static void expectUserFont(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            SCOPED_TRACE(w->objectName().toStdString());
            EXPECT_EQ(w->font().family(), "IPAGothic");
            EXPECT_EQ(w->font().pointSize(), 9);
            EXPECT_TRUE(w->font().bold());
            EXPECT_TRUE(w->font().italic());
            EXPECT_TRUE(w->testAttribute(Qt::WA_SetFont)); // set on the control, not inherited
        }
    }

    // The store's text for a key, or "absent".
    QString stored(const QString& key) const { return store.read(key, QStringLiteral("absent")); }

    QTemporaryDir dir;
    SettingsStore store;
    Settings settings;
};
