// The page's program: no command line, no door and no plain mode, only the
// application on the page's line. The end of main is the end of the run,
// which the page is told of.
#include <string>

#include "app/driver.h"
#include "terminal/terminal.h"
#include "web/terminal.h"

int main() {
    PageTerminal page;
    std::string problem;
    try {
        if (!StartTerminal(page, PcConfig{}, problem)) return 1;
        RunApplicationGenerator(ApplicationFileOptions{});
    } catch (const TerminalGone&) {
        return 1;
    }
    return 0;
}
