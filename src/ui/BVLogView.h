#pragma once
// The log window (View → Log): every line the bridge writes to standard
// error (warnings, state changes, with --verbose the clients too), as they
// happen, for whoever started the bridge from the desktop and never sees a
// terminal. Read-only and copyable; it keeps the latest lines only.
//
// Threads: lines may be logged on any thread; each is carried to the main
// thread, where the window lives. The window collects from its creation on,
// shown or not.

#include <QWidget>

#include <memory>

class QPlainTextEdit;

class BVLogView : public QWidget {
public:
    static constexpr int kMaximumLines = 5000;

    explicit BVLogView(QWidget* parent = nullptr);
    ~BVLogView() override;

    QPlainTextEdit* text() const { return _text; }
    // Main thread: one more line at the end (scrolled to it when the end was in view).
    void appendLine(const QString& line);

private:
    struct Sink;
    QPlainTextEdit* _text = nullptr;
    std::shared_ptr<Sink> _sink;
    int _listener = 0;
};
