// CBackgroundSha256: a SHA-256 computed on a thread of its own ("sha256"), so that the thread that
// reads a file pays only for copying its bytes, not for digesting them.
//
// Update copies the bytes into a piece of 1 MiB (or a reader fills the piece itself, Room and
// Fill); a full piece goes to the hashing thread. At most kPieces pieces exist, so memory stays
// bounded: when all are waiting, Update waits for the hashing thread to hand one back. HexDigest
// hands over the last piece, waits for the thread and answers the digest.
//
// Threads: Update and HexDigest are called by one owning thread. The queue between it and the
// hashing thread is guarded by m_mutex.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kernel/thread.h"
#include "recording/Sha256.h"

class CBackgroundSha256 {
 public:
  static constexpr std::size_t kPieceSize = 1 << 20;
  static constexpr std::size_t kPieces = 4;

  // Starts the hashing thread; when it cannot be started, the digest is computed by Update itself.
  CBackgroundSha256();
  // Waits for the hashing thread (the digest is dropped when HexDigest was not called).
  ~CBackgroundSha256();
  CBackgroundSha256(const CBackgroundSha256&) = delete;
  CBackgroundSha256& operator=(const CBackgroundSha256&) = delete;

  void Update(const void* data, std::size_t size);
  // For a reader that can put its bytes straight where they are hashed, without a copy: Room
  // answers the free part of the piece being filled (never empty) and its size; after writing up
  // to that many bytes there, the reader hands them over with Fill. Do not mix with Update
  // between a Room and its Fill.
  std::uint8_t* Room(std::size_t* room);
  void Fill(std::size_t size);
  // The digest of every byte given, as kernel::Sha256::HexDigest answers it. Call once.
  std::string HexDigest();

 private:
  struct Piece {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
  };
  void HashLoop();
  // Hands the piece being filled to the hashing thread, and takes an empty one (waiting for it).
  void Pass();
  void Stop();

  kernel::Sha256 m_hash;  // the hashing thread's, or the owner's when there is no thread
  Piece m_current;        // owner's thread only

  std::mutex m_mutex;            // guards m_full, m_free, m_bDone
  std::condition_variable m_cv;  // a piece was queued, handed back, or the end was marked
  std::deque<Piece> m_full;      // pieces waiting to be hashed, in order
  std::vector<Piece> m_free;     // empty pieces
  bool m_bDone = false;          // no more pieces will come
  std::unique_ptr<kernel::Thread> m_thread;
};
