// Writes the man page: the template (argv[1], already configured with the
// version) with its line '.\" OPTIONS-FROM-THE-COMMAND-LINE' replaced by the options the command
// line offers, in English, into argv[2]. Run by the build, so that an option
// a registration adds reaches the man page by itself.

#include "src/app/BVCommandLine.h"
#include "src/sources/BVTouchSources.h"

#include "platform/Localization.h"

#include <QCoreApplication>

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " TEMPLATE OUTPUT\n";
        return 2;
    }
    QCoreApplication core(argc, argv);
    platform::installTranslations("en");
    std::ifstream in(argv[1]);
    std::stringstream page;
    page << in.rdbuf();
    std::string text = page.str();
    const std::string marker = ".\\\" OPTIONS-FROM-THE-COMMAND-LINE\n";
    const std::size_t at = text.find(marker);
    if (!in || at == std::string::npos) {
        std::cerr << argv[1] << ": no " << marker;
        return 1;
    }
    text.replace(at, marker.size(), BVCommandLine::manPageOptions({BVBuiltInTouchSources(), BVBuiltInOutputs()}));
    std::ofstream out(argv[2]);
    out << text;
    return out ? 0 : 1;
}
