#include "AddonFields.h"

#include "uAddonSites.h"

FieldRead FieldFromAnswer(const std::string& answer, bool onPage) {
  if (answer == kNotAvailable) return {kNotAvailable, FieldOutcome::Unreadable};
  // An element that holds nothing but blanks and line breaks gives no name, version or
  // link either.
  const bool blank = answer.find_first_not_of(" \t\r\n") == std::string::npos;
  if (!onPage || blank) return {kNotAvailable, FieldOutcome::NotOnPage};
  return {answer, FieldOutcome::Read};
}

FieldRead ReadNameField(const std::string& address) {
  return FieldFromAnswer(GetAddonName(address));
}

FieldRead ReadVersionField(const std::string& address) {
  return FieldFromAnswer(GetAddonVersion(address));
}

FieldRead ReadLinkField(const std::string& address) {
  const DownloadLinkRead read = ReadDownloadLink(address);
  return FieldFromAnswer(read.link, read.found);
}
