// The help window and TESSAR.HLP: the contents for the help command, the topic of every help
// context number, a missing file reported in the window, and a help file that explains every
// result line the log can show.

#include "ui/widgets/help_viewer.h"

#include "app/settings.h"
#include "check/log_sink.h"
#include "check/relocation.h"
#include "check/result_msg.h"
#include "tests/support/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

const int kContexts[] = {5000, 6000, 7000, 8000, 9000, 10000, 11000, 12000};

QSet<QString> anchorNames(const QTextDocument* document) {
    QSet<QString> names;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames())
                names.insert(name);
    return names;
}

// The help file's text as a reader sees it.
QString helpText() {
    QFile file(helpFilePath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    return document.toPlainText();
}

struct Lines : LogSink {
    QStringList lines;
    void AddExec(const QString& line) override { lines << line; }
};

// The help window is a window of its own: each test closes what it opened.
class HelpViewerTest : public testing::Test {
  protected:
    void TearDown() override { WinHelp(nullptr, HELP_QUIT, 0); }
};

TEST_F(HelpViewerTest, TheHelpFileLiesBesideTheProgram) {
    EXPECT_EQ(helpFilePath(), buildDir() + "/share/tessarine/TESSAR.HLP");
    EXPECT_TRUE(QFileInfo(helpFilePath()).isFile());
}

TEST_F(HelpViewerTest, TheHelpCommandOpensTheContents) {
    QWidget owner;
    WinHelp(&owner, HELP_CONTEXT, 12000);
    WinHelp(&owner, HELP_CONTENTS, 0);
    HelpWindow* help = currentHelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->parentWidget(), nullptr); // no window's modal dialog blocks it
    EXPECT_EQ(help->browser()->source(), QUrl::fromLocalFile(helpFilePath()));
    EXPECT_EQ(help->browser()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(help->browser()->toPlainText().contains("目次"));
}

TEST_F(HelpViewerTest, EveryHelpContextOpensItsOwnTopic) {
    QWidget owner;
    int previousScroll = -1;
    for (int context : kContexts) {
        SCOPED_TRACE(context);
        WinHelp(&owner, HELP_CONTEXT, context);
        QTextBrowser* browser = currentHelpWindow()->browser();
        EXPECT_EQ(browser->source().fragment(), QString::number(context));
        EXPECT_TRUE(anchorNames(browser->document()).contains(QString::number(context)));
        // The topics follow one another in the file, so each opens further down (or at the end).
        const int scroll = browser->verticalScrollBar()->value();
        EXPECT_TRUE(scroll > previousScroll || scroll == browser->verticalScrollBar()->maximum())
            << scroll;
        previousScroll = scroll;
    }
}

TEST_F(HelpViewerTest, AMissingFileIsReportedInTheHelpWindow) {
    HelpWindow help;
    help.open(QStringLiteral("/nonexistent/TESSAR.HLP"), QStringLiteral("5000"));
    const QString text = help.browser()->toPlainText();
    EXPECT_TRUE(text.contains("ヘルプファイルが見つかりません")) << text.toStdString();
    EXPECT_TRUE(text.contains("/nonexistent/TESSAR.HLP"));
}

// Every line Result_Msg can write appears in the help with its advice; the skipped-files line
// with "N" for its number. The ideographic space every line begins with is not kept by the HTML.
TEST_F(HelpViewerTest, TheHelpExplainsEveryResultLine) {
    const QString help = helpText();
    ASSERT_FALSE(help.isEmpty());
    Lines log;
    for (int code = -32768; code <= 0; ++code)
        Result_Msg(int16_t(code), log);
    Result_Msg(3, log);
    log.lines.last().replace(QStringLiteral(" 3"), QStringLiteral(" N"));
    log.lines.removeDuplicates();
    EXPECT_EQ(log.lines.size(), 46);
    for (const QString& line : log.lines) {
        ASSERT_TRUE(line.startsWith(QChar(0x3000)));
        EXPECT_TRUE(help.contains(line.mid(1))) << line.toStdString();
    }
}

// The lines a relocation adds are explained too: a name already taken in the output folder
// (the moved file's path stands where the help says 移動先), an output folder that is gone, and a
// file that changed after its check.
TEST_F(HelpViewerTest, TheHelpExplainsTheRelocationLines) {
    const QString help = helpText();
    ASSERT_FALSE(help.isEmpty());

    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("in")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("out")));
    for (const char* name : {"in/A.LZH", "out/A.LZH", "in/B.LZH"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Settings settings;
    Lines log;
    settings.Dir_Out = dir.filePath(QStringLiteral("out/"));
    const QString in = dir.filePath(QStringLiteral("in/A.LZH"));
    Relocate(in, 1, MoveFolder(settings.Dir_Out), log, identityOf(in));
    settings.Dir_Out = dir.filePath(QStringLiteral("gone/"));
    const QString out = dir.filePath(QStringLiteral("out/A.LZH"));
    Relocate(out, 1, MoveFolder(settings.Dir_Out), log, identityOf(out));
    settings.Dir_Out = dir.filePath(QStringLiteral("out/"));
    Relocate(dir.filePath(QStringLiteral("in/B.LZH")), 1, MoveFolder(settings.Dir_Out), log,
             std::nullopt);
    ASSERT_EQ(log.lines.size(), 6) << log.lines.join('\n').toStdString();
    const QString moved = dir.filePath(QStringLiteral("out/A_1.LZH"));
    ASSERT_TRUE(log.lines[1].contains(moved));
    log.lines[1].replace(moved, QStringLiteral("移動先"));
    for (const QString& line : log.lines) {
        ASSERT_TRUE(line.startsWith(QChar(0x3000)));
        EXPECT_TRUE(help.contains(line.mid(1))) << line.toStdString();
    }
}

} // namespace

namespace {

// `make screenshot` renders the help window at the options topic too.
using HelpViewerScreenshotTest = HelpViewerTest;

TEST_F(HelpViewerScreenshotTest, RendersTheOptionsTopicToAPng) {
    QWidget owner;
    WinHelp(&owner, HELP_CONTEXT, 10000);
    HelpWindow* help = currentHelpWindow();
    ASSERT_NE(help, nullptr);
    const QString folder = buildDir() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(help->grab().save(folder + QStringLiteral("/HelpWindow.png")));
}

} // namespace
