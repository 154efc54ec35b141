// Transactions, BEEF and merkle paths made for tests: well-formed bytes that a broadcaster
// and the plugin parse, with no signature (neither of them runs scripts). Funding comes from
// outpoints nobody has seen, made unique per call, so that no two tests share a coin.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/hex.h"

namespace quillmere::test {

struct TxOutput {
  std::uint64_t satoshis = 0;
  Bytes script;
};

struct TxInput {
  std::string prevTxid;  // as written: the reversed hash, hex
  std::uint32_t index = 0;
  Bytes unlocking;
  std::uint32_t sequence = 0xffffffff;
};

struct Tx {
  std::uint32_t version = 1;
  std::vector<TxInput> inputs;
  std::vector<TxOutput> outputs;
  std::uint32_t lockTime = 0;
};

Bytes serialize(const Tx& tx);
// Extended Format: each input followed by the output it spends (spent[i] for input i).
Bytes serializeExtended(const Tx& tx, const std::vector<TxOutput>& spent);
std::string txidOf(const Tx& tx);
std::string hexOf(const Tx& tx);

// The P2PKH locking script of an address (empty for a text that is none).
Bytes p2pkhScript(const std::string& address);
// A transaction paying satoshis to script, spending an outpoint never seen before.
Tx fundingTx(std::uint64_t satoshis, const Bytes& script);
// A transaction spending output index of parent into outputs.
Tx spending(const Tx& parent, std::uint32_t index, std::vector<TxOutput> outputs);

// A BUMP of a two-transaction block at height that proves txid (its left leaf).
Bytes bumpFor(const std::string& txid, std::uint32_t height = 800000);

struct BeefEntry {
  Tx tx;
  int bump = -1;          // index of its BUMP, or -1 for none
  bool txidOnly = false;  // V2 only: the txid alone
};
Bytes beefV1(const std::vector<Bytes>& bumps, const std::vector<BeefEntry>& txs);
Bytes beefV2(const std::vector<Bytes>& bumps, const std::vector<BeefEntry>& txs);
Bytes atomicBeef(const std::string& subjectTxid, const Bytes& beef);

// Helpers for hand-made bytes.
Bytes varint(std::uint64_t value);
void append(Bytes& out, const Bytes& more);

}  // namespace quillmere::test
