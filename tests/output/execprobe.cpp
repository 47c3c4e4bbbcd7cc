// Loaded into the window program (LD_PRELOAD) in place of Qt's event loop: writes the numeric
// locale in effect once main() has set everything up to the file PROBE_OUT, then returns, so the
// program ends without a window ever waiting for input.
#include <clocale>
#include <cstdio>
#include <cstdlib>

class QApplication {
public:
    static int exec();
};

int QApplication::exec()
{
    const char *path = std::getenv("PROBE_OUT");
    std::FILE *file = path ? std::fopen(path, "w") : nullptr;
    if (!file)
        return 3;
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    const bool written = std::fputs(numeric ? numeric : "(none)", file) >= 0;
    return std::fclose(file) == 0 && written ? 0 : 3;
}
