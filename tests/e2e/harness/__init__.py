"""End-to-end test harness: the real mirelo.exe in a Wine virtual desktop on a private Xvfb.

Tests drive the program only as a user would (keys, mouse, the tray icon) and judge it from
outside (registry values, files, pictures of the screen). Python 3 standard library only; the
outside tools are Xvfb, Wine, xdotool and ImageMagick (`import`, `convert`).

Environment variables:
    MIRELO_BUILD_DIR          the Windows build folder (default: build/windows under the work
                              tree). The Wine prefix is MIRELO_BUILD_DIR/wineprefix, shared with
                              tools/wine_session.sh (same ready marker and lock file).
    MIRELO_EXE                the program to test (default: MIRELO_BUILD_DIR/mirelo.exe).
    MIRELO_DIST_DIR           the products of tools/package.sh, which the install tests run
                              (default: build/dist under the work tree).
    MIRELO_E2E_ARTIFACTS      where a failing test leaves a picture of the screen, and
                              where the desktop log is: Wine's error messages from every
                              program started in the virtual desktop, each test's part headed
                              by its name (default: MIRELO_BUILD_DIR/e2e-artifacts).
    MIRELO_E2E_TIMEOUT_SCALE  factor for every wait, for slow machines (default: 1).

The modules, each imported by the tests that use it (`from harness import program, keys`):
    paths      where the build, the program, the test helper, the release and the artifacts are
    waits      waiting for a condition, every wait stretched by MIRELO_E2E_TIMEOUT_SCALE; a
               wait that times out shows the prefix's Wine processes and the desktop log's end
    processes  Linux processes seen through /proc, ended by pid
    session    Xvfb, the Wine prefix and its server, the virtual desktop's size, the prefix's user
    files      Windows paths and Unix paths of the prefix, waiting for files to appear
    registry   the program's keys, reading (`reg export`) and writing values
    program    mirelo.exe started in the virtual desktop and ended again
    keys       the keyboard and the pointer (xdotool)
    screen     pictures of the screen, their pixels, the tray icon in them (ImageMagick)
    x_selection  the X clipboard read with xclip, each read bounded and, when its owner does
               not answer, failing with the process that owns it and what its threads do
    testcase   `MireloTestCase`, the base class of the tests

One `session.Session` per test run (`session.current()`): an Xvfb on a free display (Xvfb
chooses it itself with -displayfd), the prefix (created once, then reused) and its wineserver
kept alive with `wineserver -p`. Wine runs as the Windows user "user" (session.WINE_USER_NAME),
whoever runs the tests, so the profile folder is C:\\users\\user and no picture of the screen
shows a login name. Everything it starts runs without address-space randomisation, which now
and then kills a Wine process as it starts (see session). Everything it starts is stopped by
pid and with `wineserver -k` for this prefix when the run ends, also on failure, SIGINT,
SIGTERM and SIGHUP.

Tests derive from `testcase.MireloTestCase`: before each test no Mirelo runs,
HKCU\\Software\\Tarnwick is gone and the default save folder is empty; afterwards every program
left in the virtual desktop is killed (the next test gets a fresh desktop), and a failing test
leaves a screenshot. `self.mirelo` starts and stops the program, `self.registry` reads and
writes the registry, `self.keyboard` and `self.pointer` press keys and move the mouse,
`self.screen` takes pictures and finds the tray icon, `self.session` runs commands in the
prefix and translates paths.
"""
