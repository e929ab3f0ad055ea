#ifndef JVD_COMMANDS_H
#define JVD_COMMANDS_H

#include "cli.h"

#include <QStringList>

class QTextStream;

// Each command takes its own words, starting with the command name, e.g.
// {"info", "a.jvd"}; results go to out, messages to err; returns the exit code.
int cmdInfo(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdCsv(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdVp(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdCables(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdReflections(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdCompare(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdIndex(const QStringList &arguments, QTextStream &out, QTextStream &err);
int cmdLocate(const QStringList &arguments, QTextStream &out, QTextStream &err);

// Each command's usage line, help and options, as its parser and --help use them.
cli::CommandHelp infoHelp();
cli::CommandHelp csvHelp();
cli::CommandHelp vpHelp();
cli::CommandHelp cablesHelp();
cli::CommandHelp reflectionsHelp();
cli::CommandHelp compareHelp();
cli::CommandHelp indexHelp();
cli::CommandHelp locateHelp();

#endif
