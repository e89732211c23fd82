# Precompiled Qt headers for every target of the tree. Half of a test's compile time, and a
# fifth of a dialog's, is GCC parsing the same Qt headers again; a fresh clone compiles some
# three hundred files. A handful of shared headers, each built once, serve all of them.
#
# GCC takes a precompiled header only when the macros it looked at are the same, so there is
# one per Qt flavour (Core only, or with Gui and Widgets: a Core-only layer must not see the
# widgets; with QtTest for the test programs) and per optimisation level (__OPTIMIZE__: the
# sanitizer tree's tests are -O0).
# A file that cannot take it (other flags) falls back to the plain header, which is correct,
# only slower; -Winvalid-pch, which CMake adds, says so in the build log.
option(KURVIX_PCH "Precompile the Qt headers most sources include" ON)

set(KURVIX_PCH_CORE_HEADERS
    <QByteArray> <QCoreApplication> <QCryptographicHash> <QDateTime> <QDir> <QElapsedTimer>
    <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QList> <QMap>
    <QMetaType> <QObject> <QPointer> <QProcess> <QRegularExpression> <QSet> <QSettings>
    <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUuid>
    <array> <chrono> <functional> <memory> <optional> <vector>)
set(KURVIX_PCH_WIDGETS_HEADERS
    <QAccessible> <QAction> <QApplication> <QComboBox> <QDialog> <QDialogButtonBox>
    <QGroupBox> <QHeaderView> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMenuBar>
    <QPainter> <QProgressBar> <QPushButton> <QTableView> <QTableWidget> <QVBoxLayout> <QWidget>)

# A test program's compile is a third QtTest's headers. Qt defines each test's folders for
# QFINDTESTDATA, which no test here uses; they differ per folder and would keep every test from
# sharing one header, so they are taken off.
set(KURVIX_PCH_TEST_HEADERS <QtTest> <QSignalSpy>)
set(KURVIX_PCH_TEST_OPTIONS -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

# The targets of a directory and of those below it.
function(kurvix_pch_targets_below dir out)
    get_property(found DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        kurvix_pch_targets_below("${sub}" below)
        list(APPEND found ${below})
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Whether a target reaches one of the Qt modules named (a regular expression) through what it
# links, its own libraries followed. kind names the question for the memo.
function(kurvix_pch_reaches target kind modules out)
    get_property(known GLOBAL PROPERTY "KURVIX_PCH_${kind}_${target}" SET)
    if(known)
        get_property(found GLOBAL PROPERTY "KURVIX_PCH_${kind}_${target}")
        set(${out} ${found} PARENT_SCOPE)
        return()
    endif()
    set(found OFF)
    get_target_property(type ${target} TYPE)
    set(links "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${target} LINK_LIBRARIES)
    endif()
    get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
    foreach(lib IN LISTS links interface_links)
        if(lib MATCHES "^Qt6::(${modules})$")
            set(found ON)
        elseif(TARGET "${lib}" AND NOT lib MATCHES "::")
            kurvix_pch_reaches(${lib} ${kind} "${modules}" below)
            if(below)
                set(found ON)
            endif()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY "KURVIX_PCH_${kind}_${target}" ${found})
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# The target that builds one flavour's header; made when a first target needs it.
function(kurvix_pch_producer flavour gui test unoptimised)
    set(name kurvix_pch_${flavour})
    if(TARGET ${name})
        return()
    endif()
    set(source "${PROJECT_BINARY_DIR}/kurvix_pch/${flavour}.cpp")
    file(WRITE "${source}" "// The precompiled Qt headers' own target: nothing to build but them.\n")
    add_library(${name} OBJECT "${source}")
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTORCC OFF)
    target_link_libraries(${name} PRIVATE Qt6::Core)
    set(headers ${KURVIX_PCH_CORE_HEADERS})
    if(gui)
        target_link_libraries(${name} PRIVATE Qt6::Widgets)
        list(APPEND headers ${KURVIX_PCH_WIDGETS_HEADERS})
    endif()
    if(test)
        target_link_libraries(${name} PRIVATE Qt6::Test)
        target_compile_options(${name} PRIVATE ${KURVIX_PCH_TEST_OPTIONS})
        list(APPEND headers ${KURVIX_PCH_TEST_HEADERS})
    endif()
    if(unoptimised)
        target_compile_options(${name} PRIVATE -O0)
    endif()
    target_precompile_headers(${name} PRIVATE ${headers})
endfunction()

# Every C++ target of the tree takes the header of its flavour. Called once all exist.
function(kurvix_precompile_qt_headers)
    if(NOT KURVIX_PCH OR MSVC)
        return()
    endif()
    kurvix_pch_targets_below("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY|SHARED_LIBRARY)$"
           OR target MATCHES "^kurvix_pch_")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        if(NOT sources MATCHES "\\.cpp(;|$)")
            continue()
        endif()
        kurvix_pch_reaches(${target} GUI "Gui|Widgets|PrintSupport|Svg|SvgWidgets" gui)
        kurvix_pch_reaches(${target} TEST "Test" test)
        get_target_property(options ${target} COMPILE_OPTIONS)
        set(unoptimised OFF)
        if(options MATCHES "(^|;)-O0(;|$)")
            set(unoptimised ON)
        endif()
        set(flavour core)
        if(gui)
            set(flavour widgets)
        endif()
        if(test)
            string(APPEND flavour _test)
            target_compile_options(${target} PRIVATE ${KURVIX_PCH_TEST_OPTIONS})
        endif()
        if(unoptimised)
            string(APPEND flavour _O0)
        endif()
        kurvix_pch_producer(${flavour} ${gui} ${test} ${unoptimised})
        target_precompile_headers(${target} REUSE_FROM kurvix_pch_${flavour})
    endforeach()
endfunction()
