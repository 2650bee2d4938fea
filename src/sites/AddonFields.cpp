/*
 * Turns each site reader's raw answer for a name, version or download link into a FieldRead: the
 * not-available marker means the page could not be read, a blank or unfound element means not on
 * the page, and anything else counts as read.
 */
#include "AddonFields.h"

#include "uAddonSites.h"

FieldRead FieldFromAnswer(const std::string& answer, bool onPage) {
  if (answer == kNotAvailable) return {kNotAvailable, FieldOutcome::Unreadable, {}};
  // An element that holds nothing but blanks and line breaks gives no name, version or
  // link either.
  const bool blank = answer.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!onPage || blank) return {kNotAvailable, FieldOutcome::NotOnPage, {}};
  return {answer, FieldOutcome::Read, {}};
}

FieldRead ReadNameField(const std::string& address) {
  const NameRead read = ReadAddonName(address);
  return FieldFromAnswer(read.name, read.found);
}

FieldRead ReadVersionField(const std::string& address) {
  return FieldFromAnswer(GetAddonVersion(address));
}

FieldRead ReadLinkField(const std::string& address) {
  const DownloadLinkRead read = ReadDownloadLink(address);
  // A failed archive request outranks the link text and carries the unreached link on to the log
  // line.
  if (!read.unreachedArchive.empty())
    return {kNotAvailable, FieldOutcome::ArchiveUnreadable, read.unreachedArchive};
  return FieldFromAnswer(read.link, read.found);
}
