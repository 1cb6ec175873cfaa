#include "ui/widgets/help_viewer.h"

#include "util/file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<HelpWindow> theHelpWindow;

} // namespace

QString helpFilePath() {
    return QDir::cleanPath(programFolder() + QStringLiteral("/../share/tessarine/TESSAR.HLP"));
}

HelpWindow::HelpWindow() : QWidget(nullptr, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tessarine ヘルプ"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* contents = new QPushButton(QStringLiteral("目次(&C)"), this);
    auto* back = new QPushButton(QStringLiteral("戻る(&B)"), this);
    auto* forward = new QPushButton(QStringLiteral("進む(&F)"), this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("txbHelp"));
    back->setEnabled(false);
    forward->setEnabled(false);

    connect(contents, &QPushButton::clicked, this, [this] { open(file_, QString()); });
    connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(640, 560);
}

void HelpWindow::open(const QString& file, const QString& topic) {
    file_ = file;
    if (!QFileInfo(file).isFile()) {
        browser_->clearHistory();
        browser_->setHtml(QStringLiteral("<p>ヘルプファイルが見つかりません。</p><p>%1</p>")
                              .arg(file.toHtmlEscaped()));
        return;
    }
    QUrl url = QUrl::fromLocalFile(file);
    if (!topic.isEmpty()) url.setFragment(topic);
    // The file is HTML whatever its extension says.
    browser_->setSource(url, QTextDocument::HtmlResource);
}

void WinHelp(QWidget* parent, int command, int context) {
    if (command == HELP_QUIT) {
        delete theHelpWindow.data();
        return;
    }
    if (!theHelpWindow) {
        theHelpWindow = new HelpWindow;
        if (parent) theHelpWindow->move(parent->window()->geometry().topLeft() + QPoint(40, 40));
    }
    theHelpWindow->open(helpFilePath(),
                        command == HELP_CONTENTS ? QString() : QString::number(context));
    theHelpWindow->show();
    theHelpWindow->raise();
    theHelpWindow->activateWindow();
}

HelpWindow* currentHelpWindow() {
    return theHelpWindow;
}
