// The bridge's entry point. The application controller and its windows come
// with the application; until then this opens an empty main window.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Brenvo TUIO");
    QMainWindow window;
    window.setWindowTitle("Brenvo TUIO");
    window.resize(480, 200);
    window.show();
    return app.exec();
}
