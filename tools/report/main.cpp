// resonance-report: a lab report from results files.
#include <cstdio>

#include "report_run.h"

int main(int argc, char** argv) { return report::runReport(argc, argv, stdout, stderr); }
