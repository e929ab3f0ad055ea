#ifndef HTMLTEXT_H
#define HTMLTEXT_H

#include <QString>

/// Text placed into an HTML page.
namespace htmltext {

/// Text made safe to stand as an element's content or as a quoted attribute
/// value: '&', '<', '>', '"' and '\'' become character references, so no
/// text can open a tag or leave an attribute. Characters a page may not hold
/// at all (control characters other than tab, line feed, form feed and
/// carriage return; noncharacters; a surrogate without its pair) become
/// U+FFFD, the replacement character.
QString escaped(const QString &text);

/// A relative path as a link's address: every character other than letters,
/// digits, '-', '.', '_', '~' and the separator '/' percent-encoded from its
/// UTF-8, so '#', '?', '%' and spaces in a file name stay part of it.
QString pathLink(const QString &relativePath);

} // namespace htmltext

#endif
