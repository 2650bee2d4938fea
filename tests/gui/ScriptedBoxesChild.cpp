// Linked into pellmarch_scripted, a twin of the program built from the program's own entry
// for the tests that start it as a child process. Its boxes are scripted before main()
// runs: none waits for a person, each is answered at once, and each is printed to standard
// output as one line "ASK <kind> <title> | <text>" for the test to read. The shipped program
// has no such switch.
#include <QByteArray>

#include <cstdio>

#include "uDialogSeam.h"

namespace {

const char* KindName(Ask::Kind kind) {
  switch (kind) {
    case Ask::Kind::Question: return "Question";
    case Ask::Kind::Information: return "Information";
    case Ask::Kind::Error: return "Error";
    case Ask::Kind::Folder: return "Folder";
    case Ask::Kind::Dialog: return "Dialog";
    case Ask::Kind::Url: return "Url";
  }
  return "?";
}

[[maybe_unused]] const bool kScripted = [] {
  Ask::setScripted(true);
  Ask::setOnAsk([](const Ask::Record& r) {
    const QByteArray line = QByteArray("ASK ") + KindName(r.kind) + ' ' + r.title.toUtf8() +
                            " | " + r.text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
  });
  return true;
}();

}  // namespace
