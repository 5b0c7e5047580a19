/*
 * Hashes bytes with SHA-256 on a separate thread by passing fixed-size pieces through two queues
 * guarded by one mutex. The owner fills m_current; Pass moves it to m_full and takes an empty
 * piece from m_free; HashLoop digests m_full in order and returns each piece to m_free. The
 * constructor's loop starts at 1 because m_current already holds the first of the kPieces buffers.
 * HexDigest queues the partial last piece, then Stop joins the thread once HashLoop has drained
 * m_full.
 */
#include "recording/BackgroundSha256.h"

#include <algorithm>
#include <cstring>

CBackgroundSha256::CBackgroundSha256() {
  m_current.bytes.reset(new std::uint8_t[kPieceSize]);
  for (std::size_t i = 1; i < kPieces; ++i) {
    m_free.push_back(Piece{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kPieceSize]), 0});
  }
  m_thread = kernel::Thread::Start("sha256", [this] { HashLoop(); });
}

CBackgroundSha256::~CBackgroundSha256() {
  Stop();
}

void CBackgroundSha256::Stop() {
  if (!m_thread) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the lock, so HashLoop's predicate cannot miss it between its check and its wait.
    m_bDone = true;
  }
  m_cv.notify_all();
  m_thread->Join();
  m_thread.reset();
}

void CBackgroundSha256::HashLoop() {
  for (;;) {
    Piece piece;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_cv.wait(lock, [this] { return !m_full.empty() || m_bDone; });
      if (m_full.empty()) return;  // done, and everything hashed
      piece = std::move(m_full.front());
      m_full.pop_front();
    }
    // The digest runs outside the lock, so the owner keeps filling the next piece meanwhile.
    m_hash.Update(piece.bytes.get(), piece.size);
    piece.size = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_free.push_back(std::move(piece));
    }
    m_cv.notify_all();
  }
}

void CBackgroundSha256::Pass() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_full.push_back(std::move(m_current));
  m_cv.notify_all();
  // Blocks while every piece is queued or being hashed; HashLoop's notify after handing one back
  // wakes it.
  m_cv.wait(lock, [this] { return !m_free.empty(); });
  m_current = std::move(m_free.back());
  m_free.pop_back();
}

void CBackgroundSha256::Update(const void* data, std::size_t size) {
  if (!m_thread) {
    m_hash.Update(data, size);
    return;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    // With 1048000 bytes already in the piece and 1000 given, take is 576, Pass runs, and the
    // other 424 go into the next piece.
    const std::size_t take = std::min(size, kPieceSize - m_current.size);
    std::memcpy(m_current.bytes.get() + m_current.size, bytes, take);
    m_current.size += take;
    bytes += take;
    size -= take;
    if (m_current.size == kPieceSize) Pass();
  }
}

std::uint8_t* CBackgroundSha256::Room(std::size_t* room) {
  // After HexDigest moved m_current out, it has no buffer, so one is made here.
  if (!m_current.bytes) m_current.bytes.reset(new std::uint8_t[kPieceSize]);
  *room = kPieceSize - m_current.size;
  return m_current.bytes.get() + m_current.size;
}

void CBackgroundSha256::Fill(std::size_t size) {
  if (!m_thread) {
    // No hashing thread: the piece is digested here and filled afresh.
    m_hash.Update(m_current.bytes.get() + m_current.size, size);
    return;
  }
  m_current.size += size;
  if (m_current.size == kPieceSize) Pass();
}

std::string CBackgroundSha256::HexDigest() {
  if (m_thread) {
    if (m_current.size > 0) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_full.push_back(std::move(m_current));
      m_current = Piece{};
    }
    Stop();  // the thread hashes every queued piece before it ends
  }
  return m_hash.HexDigest();
}
