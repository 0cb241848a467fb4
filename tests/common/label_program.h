#pragma once
// The stand-in label program (tests/fixtures/label_program) and the runs it records: each run
// writes its working folder and arguments into label_call.<pid> in its working folder.
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <string>
#include <vector>

#include "common/test_support.h"

namespace zuva_test {

inline std::string labelProgram() { return fixture("label_program"); }

// The runs recorded in folder so far, each as "folder\n[arg]\n...END\n", in sorted order.
inline std::vector<std::string> labelCalls(const std::string& folder) {
  std::vector<std::string> calls;
  const QDir dir(QString::fromStdString(folder));
  for (const QString& name : dir.entryList({"label_call.*"}, QDir::Files))
    if (!name.endsWith(".part")) calls.push_back(readBytes(dir.filePath(name).toStdString()));
  std::sort(calls.begin(), calls.end());
  return calls;
}

// Waits (at most 10 s) until count runs have been recorded in folder, and returns the runs.
inline std::vector<std::string> waitForLabelCalls(const std::string& folder, std::size_t count) {
  QElapsedTimer t;
  t.start();
  std::vector<std::string> calls = labelCalls(folder);
  while (calls.size() < count && t.elapsed() < 10000) {
    QThread::msleep(10);
    calls = labelCalls(folder);
  }
  return calls;
}

}  // namespace zuva_test
