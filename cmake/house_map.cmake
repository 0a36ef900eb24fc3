# The house's map: every folder of the code and the folders it may use. It is written down here
# once: the build links each library of src/ with the libraries of the folders it names
# (CMakeLists.txt), the layer check (cmake/check_layers.cmake) fails on an include of src/, tools/,
# bench/ or tests/ that it does not allow, and the test kit resets the layers a test program uses
# in its order (tests/CMakeLists.txt).
#
#   house_folder(<folder> [USES <folder>...] [RESET <function> <header>] [PRIVATE])
#   house_tests(<test folder> [TESTS <folder>...] [USES <folder>...])
#
# A folder of src/ is named by its path there (ui, backends/sdl2, platform/private); main is the
# files directly in src/ (the entry points); the others go by their path (tools/report, bench).
# Folders come bottom up: a folder uses only folders listed before it. A PRIVATE folder is part
# of the library of the folder it lies in and may use that folder in turn; only the folders that
# name it may include it. RESET names the function that puts the folder's globals back to their
# program-start values, and the header that declares it.
#
# A test folder may use the folders it tests, everything those may use down the map (private
# folders only where a tested folder names them itself), the fixtures of all these in their own
# test folders, and the test kit: tests/support and what it uses. tests/<folder> tests the folder
# of src/ of that name without an entry of its own.

include(${CMAKE_CURRENT_LIST_DIR}/house_map_syntax.cmake)

# --- src/: the program, from the bottom up -------------------------------------------------
house_folder(platform/private PRIVATE USES platform)
house_folder(platform          USES platform/private)
house_folder(numeric           USES platform)
house_folder(ui                USES platform
                               RESET ui::resetUi ui/ui_reset.h)
house_folder(results/private  PRIVATE USES platform results)
house_folder(results           USES platform results/private
                               RESET results::resetResults results/results_reset.h)
house_folder(link              USES platform results
                               RESET apparatus::resetLink link/link_reset.h)
house_folder(plot              USES platform ui
                               RESET plot::resetPlot plot/plot_reset.h)
house_folder(experiment        USES platform ui link plot
                               RESET experiment::resetExperiment experiment/experiment_reset.h)
house_folder(processing        USES platform ui results link plot experiment
                               RESET processing::resetProcessing processing/processing_reset.h)
house_folder(analysis          USES platform numeric ui results plot experiment
                               RESET analysis::resetAnalysis analysis/analysis_reset.h)
house_folder(shell             USES platform ui results link plot experiment processing analysis
                               RESET shell::resetShell shell/program.h)
# The platform's implementations beside it.
house_folder(backends/headless USES platform platform/private)
house_folder(backends/sdl2     USES platform platform/private)
house_folder(backends/web      USES platform platform/private)
house_folder(main              USES platform link analysis shell backends/sdl2 backends/web)

# --- tools/ and bench/: programs that serve the program ------------------------------------
house_folder(tools/fontgen       USES platform)
house_folder(tools/unit_emulator USES platform)
house_folder(tools/report        USES platform results link plot experiment processing)
house_folder(bench               USES platform results link plot experiment processing shell backends/headless backends/sdl2)

# --- tests/ ---------------------------------------------------------------------------------
house_tests(tests/support USES platform backends/headless)
house_tests(tests/i18n    TESTS platform)
house_tests(tests/platform USES tests/i18n)
house_tests(tests/link    USES tools/unit_emulator)
house_tests(tests/shell   USES tests/i18n)
house_tests(tests/golden  TESTS shell)
house_tests(tests/fuzz    TESTS plot results)
house_tests(tests/report  TESTS tools/report)
house_tests(tests/smoke   TESTS backends/sdl2)
house_tests(tests/web     TESTS backends/web)
