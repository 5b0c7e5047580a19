/*
 * Keeps a batch's progress as weights: Begin gives each row its byte count as weight (or 1 each
 * when all are zero) and sums the total. RowStarted and RowStatus track the converting row and its
 * last percent. RowFinished moves a row's weight into the finished sum. Done adds the current
 * row's share. Call Begin before the rest.
 */
#include "filelist/BatchProgress.h"

void CBatchProgress::Begin(const std::vector<Row>& rows) {
  m_weight.clear();
  m_total = 0;
  std::uint64_t bytes = 0;
  for (const Row& row : rows) bytes += row.bytes;
  // With no size to go by (empty or unreadable files only), every row weighs the same.
  for (const Row& row : rows) {
    // Three empty files weigh 1 each, so the total is 3.
    const std::uint64_t weight = bytes > 0 ? row.bytes : 1;
    m_weight[row.index] = weight;
    m_total += weight;
  }
  m_finished = 0;
  m_nCurrent = -1;
  m_nCurrentPercent = 0;
  m_bRunning = true;
}

void CBatchProgress::End() {
  m_bRunning = false;
  m_nCurrent = -1;
}

void CBatchProgress::RowStarted(int row) {
  m_nCurrent = row;
  m_nCurrentPercent = 0;
}

void CBatchProgress::RowStatus(int row, const std::wstring& status) {
  // Percents posted for any other row are dropped.
  if (row != m_nCurrent) return;
  const int percent = PercentOf(status);
  if (percent >= 0) m_nCurrentPercent = percent;
}

void CBatchProgress::RowFinished(int row) {
  const auto it = m_weight.find(row);
  if (it != m_weight.end()) {
    m_finished += it->second;
    m_weight.erase(it);  // counted once, even if finished twice
  }
  if (row == m_nCurrent) m_nCurrent = -1;
}

std::uint64_t CBatchProgress::Done() const {
  std::uint64_t done = m_finished;
  // A finished row has left m_weight, so it is not counted again here.
  const auto it = m_nCurrent >= 0 ? m_weight.find(m_nCurrent) : m_weight.end();
  if (it != m_weight.end()) {
    // Split to stay within 64 bits for any size.
    done += it->second / 100 * static_cast<std::uint64_t>(m_nCurrentPercent) +
            it->second % 100 * static_cast<std::uint64_t>(m_nCurrentPercent) / 100;
  }
  return done;
}

int CBatchProgress::PercentOf(const std::wstring& status) {
  // More than three characters cannot be 0..100 ("007" still passes), and the length cap keeps
  // value small.
  if (status.empty() || status.size() > 3) return -1;
  int value = 0;
  for (wchar_t c : status) {
    if (c < L'0' || c > L'9') return -1;
    value = value * 10 + (c - L'0');
  }
  return value <= 100 ? value : -1;
}
