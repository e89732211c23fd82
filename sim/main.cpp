// lnzp-sim: an LNZP converter on a pseudo-terminal, for tests, training and trying the console
// without hardware. See SimServer.h for the stdin commands and stdout lines.
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    const auto options = SimOptions::parse(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    if (options->version) {
        std::printf("lnzp-sim %s\n", KURVIX_VERSION);
        return 0;
    }
    SimServer server(*options);
    return server.run();
}
