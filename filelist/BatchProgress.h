// CBatchProgress: how far a batch has got, weighted by the sizes of its recordings, for the
// window's taskbar entry.
//
// A batch converts the rows handed to Begin, each weighing its recording's size in bytes (a batch
// whose recordings all weigh nothing counts rows instead). A finished row counts whole, whatever
// its outcome; the row being converted counts by its last progress status (a whole number from
// 0 to 100); the watchdog's marker and other texts leave the share where it was. Plain data,
// GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBatchProgress {
 public:
  struct Row {
    int index;            // the row in the file list
    std::uint64_t bytes;  // its recording's size
  };

  // A batch begins with these rows (those it will convert).
  void Begin(const std::vector<Row>& rows);
  // The batch has ended; Running() turns false.
  void End();
  bool Running() const { return m_bRunning; }

  void RowStarted(int row);
  // A status shown on row; a progress value counts only on the row being converted.
  void RowStatus(int row, const std::wstring& status);
  void RowFinished(int row);

  // Done and total weight: the share is done / total (total 0: nothing to show).
  std::uint64_t Done() const;
  std::uint64_t Total() const { return m_total; }

  // The percentage a status text states ("0".."100"), or -1 for any other text.
  static int PercentOf(const std::wstring& status);

 private:
  std::map<int, std::uint64_t> m_weight;  // row -> weight, rows of this batch only
  std::uint64_t m_total = 0;
  std::uint64_t m_finished = 0;  // weight of the finished rows
  int m_nCurrent = -1;           // the row being converted
  int m_nCurrentPercent = 0;
  bool m_bRunning = false;
};
