/*
 * Builds transaction bytes and wraps them in BEEF containers for the network tests. Transactions
 * go through serialize, whose output feeds txidOf, hexOf and the BEEF writer, so ids and
 * containers rest on the same bytes. Ids travel as reversed hex text and are turned back to hash
 * order when written. The builders check neither amounts nor links between transactions, so a
 * caller can also compose inconsistent data.
 */
#include "tx_builder.h"

#include <algorithm>
#include <random>

#include "core/base58.h"
#include "core/digests.h"

namespace quillmere::test {

namespace {

// Low byte first: 0x1234 in 2 bytes becomes 34 12. Bits above the given width are dropped
// silently, and bytes may not exceed 8, the width of value.
void appendLe(Bytes& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A txid as written is the hash reversed; in a transaction it goes in hash order.
Bytes hashOrder(const std::string& txid) {
  Bytes bytes = hexDecode(txid);
  std::reverse(bytes.begin(), bytes.end());
  return bytes;
}

std::string doubleShaReversed(const Bytes& data) {
  Sha256Digest first{}, second{};
  sha256(data, first);
  sha256(first, second);
  std::reverse(second.begin(), second.end());
  return hexEncode(second);
}

void appendInput(Bytes& out, const TxInput& input) {
  append(out, hashOrder(input.prevTxid));
  appendLe(out, input.index, 4);
  append(out, varint(input.unlocking.size()));
  append(out, input.unlocking);
  appendLe(out, input.sequence, 4);
}

void appendOutput(Bytes& out, const TxOutput& output) {
  appendLe(out, output.satoshis, 8);
  append(out, varint(output.script.size()));
  append(out, output.script);
}

// Entries are written in the order given, so the caller must put parents before the transactions
// that spend them.
Bytes beef(std::uint8_t version, const std::vector<Bytes>& bumps,
           const std::vector<BeefEntry>& txs) {
  Bytes out = {version, 0x00, 0xbe, 0xef};
  append(out, varint(bumps.size()));
  for (const Bytes& bump : bumps) append(out, bump);
  append(out, varint(txs.size()));
  for (const BeefEntry& entry : txs) {
    // V2 puts a format byte ahead of the transaction, 0 plain, 1 with a BUMP index, 2 txid alone.
    // V1 puts its has-BUMP flag after the transaction and ignores txidOnly.
    if (version == 2) {
      if (entry.txidOnly) {
        out.push_back(2);
        append(out, hashOrder(txidOf(entry.tx)));
        continue;
      }
      out.push_back(entry.bump >= 0 ? 1 : 0);
      append(out, serialize(entry.tx));
      if (entry.bump >= 0) append(out, varint(static_cast<std::uint64_t>(entry.bump)));
    } else {
      append(out, serialize(entry.tx));
      out.push_back(entry.bump >= 0 ? 1 : 0);
      if (entry.bump >= 0) append(out, varint(static_cast<std::uint64_t>(entry.bump)));
    }
  }
  return out;
}

}  // namespace

// Picks the shortest form: 252 is the single byte fc, 253 becomes fd fd 00, and 65536 becomes fe
// 00 00 01 00.
Bytes varint(std::uint64_t value) {
  Bytes out;
  if (value < 0xfd) {
    out.push_back(static_cast<std::uint8_t>(value));
  } else if (value <= 0xffff) {
    out.push_back(0xfd);
    appendLe(out, value, 2);
  } else if (value <= 0xffffffff) {
    out.push_back(0xfe);
    appendLe(out, value, 4);
  } else {
    out.push_back(0xff);
    appendLe(out, value, 8);
  }
  return out;
}

void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

Bytes serialize(const Tx& tx) {
  Bytes out;
  appendLe(out, tx.version, 4);
  append(out, varint(tx.inputs.size()));
  for (const TxInput& input : tx.inputs) appendInput(out, input);
  append(out, varint(tx.outputs.size()));
  for (const TxOutput& output : tx.outputs) appendOutput(out, output);
  appendLe(out, tx.lockTime, 4);
  return out;
}

Bytes serializeExtended(const Tx& tx, const std::vector<TxOutput>& spent) {
  Bytes out;
  appendLe(out, tx.version, 4);
  // The marker stands where the input count would be, so a parser of the plain format reads zero
  // inputs here.
  append(out, {0, 0, 0, 0, 0, 0xef});
  append(out, varint(tx.inputs.size()));
  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    appendInput(out, tx.inputs[i]);
    // An input without an entry in spent gets zero satoshis and an empty script, which keeps the
    // layout parseable.
    appendOutput(out, i < spent.size() ? spent[i] : TxOutput{});
  }
  append(out, varint(tx.outputs.size()));
  for (const TxOutput& output : tx.outputs) appendOutput(out, output);
  appendLe(out, tx.lockTime, 4);
  return out;
}

// Covers the unlocking bytes too, so any later change to tx gives another id; finish a parent
// before spending it.
std::string txidOf(const Tx& tx) {
  return doubleShaReversed(serialize(tx));
}

std::string hexOf(const Tx& tx) {
  return hexEncode(serialize(tx));
}

Bytes p2pkhScript(const std::string& address) {
  Hash160 hash{};
  if (!decodeP2pkhAddress(address, hash)) return {};
  // Duplicate, hash and push 20 bytes; after the hash come equal-verify and check-signature, 25
  // bytes in all.
  Bytes script = {0x76, 0xa9, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  script.push_back(0x88);
  script.push_back(0xac);
  return script;
}

Tx fundingTx(std::uint64_t satoshis, const Bytes& script) {
  static std::random_device random;
  Bytes unseen(32);
  for (std::uint8_t& byte : unseen) byte = static_cast<std::uint8_t>(random());
  Tx tx;
  // A signature and key's worth of bytes, as a real unlocking script has.
  tx.inputs.push_back({hexEncode(unseen), 0, Bytes(107, 0x51)});
  tx.outputs.push_back({satoshis, script});
  return tx;
}

Tx spending(const Tx& parent, std::uint32_t index, std::vector<TxOutput> outputs) {
  Tx tx;
  tx.inputs.push_back({txidOf(parent), index, Bytes(107, 0x51)});
  tx.outputs = std::move(outputs);
  return tx;
}

// The txid sits at offset 0 and a fixed filler hash at offset 1, so the merkle root follows from
// the txid alone. Height 800000 is written as fe 00 35 0c 00.
Bytes bumpFor(const std::string& txid, std::uint32_t height) {
  Bytes out = varint(height);
  out.push_back(1);  // tree height: two leaves
  append(out, varint(2));
  append(out, varint(0));
  out.push_back(2);  // the client's txid
  append(out, hashOrder(txid));
  append(out, varint(1));
  out.push_back(0);
  append(out, Bytes(32, 0x42));
  return out;
}

Bytes beefV1(const std::vector<Bytes>& bumps, const std::vector<BeefEntry>& txs) {
  return beef(1, bumps, txs);
}

Bytes beefV2(const std::vector<Bytes>& bumps, const std::vector<BeefEntry>& txs) {
  return beef(2, bumps, txs);
}

// Nothing checks that the subject is among the transactions in beef.
Bytes atomicBeef(const std::string& subjectTxid, const Bytes& beef) {
  Bytes out = {1, 1, 1, 1};
  append(out, hashOrder(subjectTxid));
  append(out, beef);
  return out;
}

}  // namespace quillmere::test
