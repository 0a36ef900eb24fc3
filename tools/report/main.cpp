// resonance-report: a lab report from results files.
#include <cstdio>

#include "drawing.h"
#include "report_run.h"

int main(int argc, char** argv) {
    const int code = report::runReport(argc, argv, stdout, stderr);
    report::releaseDrawingCaches();
    return code;
}
