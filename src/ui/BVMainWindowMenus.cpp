// The main window's View and Help menus: the log window, About (version, the
// outputs and where they listen, the licence), the live page in the browser,
// and the keyboard shortcuts. Main thread.

#include "src/ui/BVMainWindow.h"

#include "src/app/BVLocalized.h"
#include "src/chain/BVBridgeChain.h"
#include "src/outputs/websocket/BVWebSocketOutput.h"
#include "src/ui/BVLogView.h"

#include "platform/AppInfo.h"

#include <QAbstractButton>
#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString loc(const char* key) { return qs(BVLocalized(key)); }

// For text that goes into a rich text box, where a "<" or "&" in a name or reason would otherwise
// be read as markup.
QString escaped(const std::string& text) { return qs(text).toHtmlEscaped(); }

} // namespace

void BVMainWindow::addViewAndHelpMenus() {
    // Created together with the main window, not when the menu entry is first used, so lines
    // logged before then are already in it. The parent owns it, yet it is a window of its own.
    _logView = new BVLogView(this);
    QMenu* view = menuBar()->addMenu(loc("MenuView"));
    view->setObjectName(QStringLiteral("viewMenu"));
    _logAction = view->addAction(loc("MenuLog"), this, [this] {
        _logView->show();
        // show() alone does nothing for a log window that is already open behind others; these two
        // calls bring it forward.
        _logView->raise();
        _logView->activateWindow();
    });
    _logAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu* help = menuBar()->addMenu(loc("MenuHelp"));
    help->setObjectName(QStringLiteral("helpMenu"));
    _livePageAction = help->addAction(loc("MenuOpenLivePage"), this, [this] {
        // The port is asked for again at the click, since the output may have stopped after the
        // menu opened. Port 0 opens nothing.
        if (std::uint16_t port = livePagePort()) QDesktopServices::openUrl(QUrl(QStringLiteral("http://localhost:%1/").arg(port)));
    });
    _livePageAction->setEnabled(false);
    // The outputs can start or stop while the window is up, so the entry is brought up to date
    // each time the menu is about to open.
    connect(help, &QMenu::aboutToShow, this, [this] { _livePageAction->setEnabled(livePagePort() != 0); });
    help->addAction(loc("MenuShortcuts"), this, [this] { showShortcuts(); })->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    QAction* about = help->addAction(loc("MenuAbout"), this, [this] { showAbout(); });
    // On macOS Qt moves an action with this role to the application menu.
    about->setMenuRole(QAction::AboutRole);
}

// Answers 0 for "no page to open": no chain attached, no output of that name, one of another type,
// or one that is not serving. The cast of a null pointer gives null, so one check covers both
// cases.
std::uint16_t BVMainWindow::livePagePort() const {
    if (_chain == nullptr) return 0;
    auto* output = dynamic_cast<BVWebSocketOutput*>(_chain->output("websocket"));
    return output != nullptr && output->isServing() ? output->port() : 0;
}

// Version, every output with where it sends or listens now (or why not),
// and the licence.
QString BVMainWindow::aboutText() const {
    QString outputs;
    if (_chain != nullptr) {
        for (const BVOutputRegistration& registration : _outputs) {
            BVOutput* output = _chain->output(registration.name);
            if (output == nullptr) continue;
            // One copy of the state serves the whole entry, so its title, endpoints and reason
            // belong together.
            const BVOutputState state = output->state();
            std::string where;
            // The separator goes before each endpoint but the first: "a" and "b" become "a, b".
            for (const std::string& endpoint : state.endpoints) where += (where.empty() ? "" : ", ") + endpoint;
            // For an output that is not running the reason replaces whatever endpoints were joined
            // above.
            if (!state.running) where = state.reason;
            outputs += QStringLiteral("<li style=\"white-space:nowrap\"><b>%1</b>: %2</li>")
                           .arg(escaped(state.title.empty() ? registration.name : state.title), escaped(where));
        }
    }
    // The list goes in unescaped because it is markup whose parts were escaped one by one. Passing
    // all four texts to one arg() call fills the places in a single pass, so a "%1" inside a text
    // is not replaced in turn.
    return QStringLiteral("<p>%1</p><p>%2</p><ul>%3</ul><p>%4</p>")
        .arg(escaped(BVLocalizedFormat("AboutVersion", {platform::infoValue("CFBundleShortVersionString")})),
             loc("AboutWhat").toHtmlEscaped(), outputs, loc("AboutLicence").toHtmlEscaped());
}

void BVMainWindow::showAbout() {
    auto* box = new QMessageBox(QMessageBox::NoIcon, loc("AboutTitle"), qs(platform::infoValue("CFBundleDisplayName")),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setIconPixmap(windowIcon().pixmap(64, 64));
    box->setInformativeText(aboutText());
    box->setTextFormat(Qt::RichText);
    // open() returns at once, so the box must outlive this method; it is made on the heap and
    // deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setIcon(QIcon());
    box->open();
}

void BVMainWindow::showShortcuts() {
    struct Row {
        QString keys;
        const char* key;
    };
    // This list is written by hand and not read from the actions. A shortcut changed elsewhere,
    // such as Ctrl+L in addViewAndHelpMenus(), has to be changed here as well. NativeText spells
    // the keys the way the platform does.
    const Row rows[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText), "ShortcutPreferences"},
        {QKeySequence(Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText), "ShortcutLog"},
        {QKeySequence(QKeySequence::HelpContents).toString(QKeySequence::NativeText), "ShortcutShortcuts"},
        {QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText), "ShortcutQuit"},
        {QStringLiteral("Esc, ") + QKeySequence(Qt::CTRL | Qt::Key_W).toString(QKeySequence::NativeText),
         "ShortcutCloseWindow"},
        {QStringLiteral("Tab, ") + loc("ShortcutArrows"), "ShortcutMove"},
    };
    QString table = QStringLiteral("<table cellspacing=\"6\">");
    for (const Row& row : rows) {
        // Both cells are escaped because the table is shown as rich text, and a key name may
        // itself hold a character such as "<".
        table += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(row.keys.toHtmlEscaped(), loc(row.key).toHtmlEscaped());
    }
    table += QStringLiteral("</table>");
    auto* box = new QMessageBox(QMessageBox::NoIcon, loc("ShortcutsTitle"), table, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("shortcutsBox"));
    box->setTextFormat(Qt::RichText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setIcon(QIcon());
    box->open();
}
