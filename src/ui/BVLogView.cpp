/*
 * Shows log lines in a read-only text box and offers a button that copies them all. The
 * constructor registers a listener whose calls may come from other threads; it reaches the view
 * through a shared sink and posts each line to the view's own thread, where appendLine() adds it.
 * The destructor unregisters the listener and then clears the sink.
 */
#include "src/ui/BVLogView.h"

#include "src/app/BVLocalized.h"

#include "platform/Log.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <mutex>

// What a listener on another thread reaches: the view while it lives. The
// destructor clears it under the mutex, so a line is never posted to a view
// that is being destroyed.
struct BVLogView::Sink {
    std::mutex mutex;
    QPointer<BVLogView> view;
};

BVLogView::BVLogView(QWidget* parent) : QWidget(parent, Qt::Window), _sink(std::make_shared<Sink>()) {
    setObjectName(QStringLiteral("logView"));
    setWindowTitle(QString::fromStdString(BVLocalized("LogWindowTitle")));
    _text = new QPlainTextEdit(this);
    _text->setObjectName(QStringLiteral("logText"));
    _text->setReadOnly(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Past this count the text box drops its oldest lines, which bounds the memory a long run
    // takes.
    _text->setMaximumBlockCount(kMaximumLines);
    _text->setLineWrapMode(QPlainTextEdit::NoWrap);
    _text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* copy = new QPushButton(QString::fromStdString(BVLocalized("LogCopyAll")), this);
    copy->setObjectName(QStringLiteral("logCopyAll"));
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(_text->toPlainText()); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copy);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_text, 1);
    layout->addLayout(buttons);
    resize(760, 360);

    _sink->view = this;
    // The listener captures the sink by shared pointer, not `this`, so its mutex outlives the view
    // if a call is still under way.
    _listener = platform::addLogListener([sink = _sink](platform::LogLevel, const std::string& line) {
        std::scoped_lock guard(sink->mutex);
        if (!sink->view) return;
        const QString text = QString::fromStdString(line);
        // Queued, because widgets may be touched on their own thread only; the mutex is thus never
        // held while the text changes.
        QMetaObject::invokeMethod(sink->view.data(), [view = sink->view, text] {
            if (view) view->appendLine(text);
        }, Qt::QueuedConnection);
    });
}

BVLogView::~BVLogView() {
    platform::removeLogListener(_listener);
    // A listener call already inside the lock finishes posting first; a later one finds null and
    // returns.
    std::scoped_lock guard(_sink->mutex);
    _sink->view = nullptr;
}

void BVLogView::appendLine(const QString& line) {
    QScrollBar* bar = _text->verticalScrollBar();
    // Read before appending, since the new line can raise the maximum and a reader at the end
    // would then seem scrolled up.
    const bool atEnd = bar->value() == bar->maximum();
    _text->appendPlainText(line);
    if (atEnd) bar->setValue(bar->maximum());
}
