# Checks the walls between the layers: a file of each layer that includes a
# header of a layer above it must not compile, one that includes a header of
# a layer below it must. Each file is compiled as the build compiles that
# layer's sources (its flags and include folders, read from
# compile_commands.json), but from a folder of its own, so only the include
# folders the layer is given can supply the header.
#
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source> -P check-walls.cmake
cmake_minimum_required(VERSION 3.19)

file(READ ${BUILD_DIR}/compile_commands.json commands)
string(JSON count LENGTH ${commands})
math(EXPR last "${count} - 1")

# The compile command of one source file of a layer.
function(command_for source out_command out_directory)
  foreach(i RANGE ${last})
    string(JSON file GET ${commands} ${i} file)
    if(file STREQUAL "${SOURCE_DIR}/${source}")
      string(JSON command GET ${commands} ${i} command)
      string(JSON directory GET ${commands} ${i} directory)
      set(${out_command} ${command} PARENT_SCOPE)
      set(${out_directory} ${directory} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no compile command for ${source} in ${BUILD_DIR}")
endfunction()

set(scratch ${BUILD_DIR}/layer-walls)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
set(failures 0)
set(passes 0)
set(probe 0)

# check(<source of the layer> <header> YES|NO): whether a file compiled as
# that source is may include the header.
function(check source header allowed)
  command_for(${source} command directory)
  math(EXPR n "${probe} + 1")
  set(probe ${n} PARENT_SCOPE)
  set(file ${scratch}/probe${n}.cpp)
  file(WRITE ${file} "#include \"${header}\"\n")
  # The same compiler and flags, checking only, on the probe instead of the source.
  string(REGEX REPLACE " -o [^ ]+" "" command "${command}")
  string(REGEX REPLACE " -c [^ ]+$" " -fsyntax-only ${file}" command "${command}")
  separate_arguments(argv UNIX_COMMAND "${command}")
  execute_process(COMMAND ${argv} WORKING_DIRECTORY ${directory}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(allowed STREQUAL "YES")
    set(expected "compiles")
    if(result EQUAL 0)
      set(ok TRUE)
    else()
      set(ok FALSE)
    endif()
  else()
    set(expected "does not compile (header not found)")
    string(FIND "${output}" "${header}: No such file or directory" missing)
    if(NOT result EQUAL 0 AND NOT missing EQUAL -1)
      set(ok TRUE)
    else()
      set(ok FALSE)
    endif()
  endif()
  if(ok)
    message(STATUS "ok: ${header} in ${source} ${expected}")
    math(EXPR p "${passes} + 1")
    set(passes ${p} PARENT_SCOPE)
  else()
    message(STATUS "FAIL: ${header} in ${source} should be: ${expected}\n${output}")
    math(EXPR f "${failures} + 1")
    set(failures ${f} PARENT_SCOPE)
  endif()
endfunction()

# The record layer sees nothing above it.
check(waveform/measurement.cpp jv_comm.h NO)
check(waveform/measurement.cpp jv_data.h NO)
check(waveform/measurement.cpp reportpage.h NO)
check(waveform/measurement.cpp jv_mainwindow.h NO)
check(waveform/measurement.cpp cli.h NO)
check(waveform/measurement.cpp tracecolors.h NO)
# ... and is on QtCore alone.
check(waveform/measurement.cpp QColor NO)
# The trace colours are on QtGui and see no other layer.
check(colours/tracecolors.cpp QColor YES)
check(colours/tracecolors.cpp jvdfile.h NO)
check(colours/tracecolors.cpp QWidget NO)
# The link stands beside the record layer and below the rest.
check(link/jv_comm.cpp jvdfile.h NO)
check(link/jv_comm.cpp jv_data.h NO)
check(link/jv_comm.cpp jv_mainwindow.h NO)
# The plot sees the record layer, not the link, the report or the window.
check(plot/jv_cursors.cpp measurement.h YES)
check(plot/jv_cursors.cpp jv_comm.h NO)
check(plot/jv_cursors.cpp reportpage.h NO)
check(plot/jv_cursors.cpp jv_mainwindow.h NO)
# The report page sees the record layer only.
check(report/reportpage.cpp measurement.h YES)
check(report/reportpage.cpp jv_data.h NO)
check(report/reportpage.cpp jv_comm.h NO)
check(report/reportpage.cpp jv_mainwindow.h NO)
# The window sees every layer below it.
check(app/jv_mainwindow.cpp jv_comm.h YES)
check(app/jv_mainwindow.cpp jv_cursors.h YES)
check(app/jv_mainwindow.cpp jvdfile.h YES)
check(app/jv_mainwindow.cpp cli.h NO)
# jvd itself sees the record layer and the command framing, nothing of the
# serial link, the report page or the GUI libraries.
check(jvd/commands/cmd_info.cpp jvdfile.h YES)
check(jvd/commands/cmd_info.cpp commandframing.h YES)
check(jvd/commands/cmd_info.cpp jv_comm.h NO)
check(jvd/commands/cmd_info.cpp reportpage.h NO)
check(jvd/commands/cmd_info.cpp tracecolors.h NO)
check(jvd/commands/cmd_info.cpp QWidget NO)
check(jvd/commands/cmd_info.cpp jv_mainwindow.h NO)
check(jvd/commands/cmd_info.cpp jv_data.h NO)
check(jvd/commands/cmd_info.cpp jv_cursors.h NO)
# Its module sees the link and the report page, never the window or the plot.
check(jvd/module/cmd_report.cpp reportpage.h YES)
check(jvd/module/cmd_fetch.cpp jv_comm.h YES)
check(jvd/module/cmd_report.cpp jv_mainwindow.h NO)
check(jvd/module/cmd_report.cpp jv_data.h NO)
check(jvd/module/cmd_report.cpp jv_cursors.h NO)
# What both programs say of a command line is on QtCore alone and sees no layer.
check(cmdline/optioncomplaint.cpp QWidget NO)
check(cmdline/optioncomplaint.cpp cli.h NO)
check(cmdline/optioncomplaint.cpp jvdfile.h NO)
check(app/startoptions.cpp optioncomplaint.h YES)
# jvd's rooms: the command-line words see no store, no fetching and no
# command; the saved cables see the words but no command and no link;
# fetching sees the link but no store and no command.
check(jvd/cli/cli.cpp argparse.h YES)
check(jvd/cli/cli.cpp cablestore.h NO)
check(jvd/cli/cli.cpp twoendsrequest.h NO)
check(jvd/cli/cli.cpp fetchplan.h NO)
check(jvd/cli/cli.cpp commands.h NO)
check(jvd/cli/cli.cpp commandtable.h NO)
check(jvd/cli/cli.cpp jv_comm.h NO)
check(jvd/cables/cableoptions.cpp cli.h YES)
check(jvd/cables/cableoptions.cpp commands.h NO)
check(jvd/cables/cableoptions.cpp fetcher.h NO)
check(jvd/cables/cableoptions.cpp jv_comm.h NO)
check(jvd/fetch/fetcher.cpp jv_comm.h YES)
check(jvd/fetch/fetcher.cpp cli.h YES)
check(jvd/fetch/fetcher.cpp cablestore.h NO)
check(jvd/fetch/fetcher.cpp commands.h NO)
# The core commands see the saved cables, not fetching or the table that
# dispatches to them.
check(jvd/commands/cmd_locate.cpp cableoptions.h YES)
check(jvd/commands/cmd_locate.cpp fetcher.h NO)
check(jvd/commands/cmd_locate.cpp commandtable.h NO)
check(jvd/commands/cmd_locate.cpp guicommands.h NO)
check(jvd/dispatch/dispatch.cpp commands.h YES)
check(jvd/dispatch/dispatch.cpp guicommands.h NO)
check(jvd/dispatch/dispatch.cpp jv_comm.h NO)
# The archive (the page jvd index writes, the registers' file names) is on
# QtCore alone and sees only the command framing; jvd sees it.
check(archive/indexpage.cpp QColor NO)
check(archive/indexpage.cpp jvdfile.h NO)
check(archive/indexpage.cpp cli.h NO)
check(jvd/commands/cmd_index.cpp indexpage.h YES)

message(STATUS "${passes} passed, ${failures} failed")
if(failures GREATER 0)
  message(FATAL_ERROR "a wall between the layers is missing or a layer lost what it needs")
endif()
