#pragma once
// The fields of an addon row as the table records them from the site readers: one rule, used
// by adding and by the check run alike, for when a reader's answer counts as read.
//
// The readers answer what the pages give. Recorded as a value, a page that answers but holds
// none of an addon page's elements (a site's browser check, a new page layout) would wipe a
// stored version with an empty one and offer it as new. So "n/a" (the page could not be
// read), a text of nothing but blanks (the page held no such field), a title without the
// site's ending (the page was no addon's) and a download link that is no archive's (the
// download page held none, or one leading back to itself) all count as not read, and the
// table records "n/a" for them: the text every rule of the table and of the database file
// already takes for missing.
#include <string>

#include "uAddonSites.h"

enum class FieldOutcome {
  Read,               // value holds what the page gave
  Unreadable,         // the page could not be read, or the address belongs to no known site
  NotOnPage,          // the page was read but did not hold the field
  ArchiveUnreadable,  // the download page held a link, and requesting that link failed
};

struct FieldRead {
  std::string value = kNotAvailable;  // unless the field was read
  FieldOutcome outcome = FieldOutcome::Unreadable;
  std::string archive;  // ArchiveUnreadable: the link whose request failed
  bool Found() const { return outcome == FieldOutcome::Read; }
};

// The rule on a reader's answer; onPage false says the page held no such field whatever the
// answer's text.
FieldRead FieldFromAnswer(const std::string& answer, bool onPage = true);

FieldRead ReadNameField(const std::string& address);
FieldRead ReadVersionField(const std::string& address);
FieldRead ReadLinkField(const std::string& address);
