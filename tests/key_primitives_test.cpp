// Hex, addresses, public keys, BIP32 child derivation and the BIP39 checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ascii_text.h"
#include "core/base58.h"
#include "core/digests.h"
#include "core/hex.h"
#include "wallet/bip32.h"
#include "wallet/bip39.h"
#include "wallet/secp256k1.h"

namespace quillmere {
namespace {

// ---- Hex --------------------------------------------------------------------------------

TEST(Hex, EncodesLowerCaseTwoDigitsPerByte) {
  // Each byte gives exactly two digits, so the leading 0x00 must come out as "00" and 0x0a as
  // "0a": four bytes, eight characters.
  EXPECT_EQ(hexEncode(Bytes{0x00, 0x0a, 0xff, 0x5C}), "000aff5c");
  EXPECT_EQ(hexEncode(Bytes{}), "");
}

TEST(Hex, DecodeAcceptsBothCasesAndRejectsMalformedText) {
  // An empty `bytes` stands both for the empty text and for every refusal, because hexDecode
  // reports failure only through an empty result. A caller that must tell the two apart has to
  // look at the length of its input as well.
  struct Case {
    const char* text;
    Bytes bytes;
  };
  const Case cases[] = {
      {"0A0b", {0x0a, 0x0b}},
      {"FFff00", {0xff, 0xff, 0x00}},
      {"", {}},
      {"0a0", {}},    // odd length
      {"zz", {}},     // not hex digits
      {"0a0g", {}},   // one bad digit empties the whole result
      {"0a 0b", {}},  // no separators
      {"0x0a", {}},   // no prefix
  };
  for (const Case& c : cases) EXPECT_EQ(hexDecode(c.text), c.bytes) << '"' << c.text << '"';
}

// ---- Base58Check and P2PKH --------------------------------------------------------------

// An address of the first test mnemonic's payment key 0 and that key.
constexpr const char* KnownAddress = "18pBoqRpHUYf9udsab5G9LT3vQUPxEyMFf";
// A compressed key: the prefix byte 02 and 32 bytes of x coordinate, 66 digits in all. The tests
// below cut and extend it, so its length matters to them.
constexpr const char* KnownPublicHex =
    "02b57f7dd17dba181abc49d158f3921a66ea5a4ca8d106114cb51583549c12ef41";

// Uses EXPECT_TRUE and not ASSERT_TRUE because googletest's fatal assertions only work in
// functions that return void. If hashing fails, the test is marked as failed but the caller still
// goes on with the hash returned here.
Hash160 hashOfKnownKey() {
  Hash160 hash{};
  EXPECT_TRUE(hash160(hexDecode(KnownPublicHex), hash));
  return hash;
}

TEST(Base58Check, ZeroHashGivesOneLeadingOnePerZeroByte) {
  // Version byte and twenty zero bytes: twenty-one "1"s, then the checksum's digits.
  EXPECT_EQ(base58CheckEncode(0x00, Hash160{}), "1111111111111111111114oLvT2");
}

TEST(Base58Check, EncodeAndDecodeRoundTrip) {
  const Hash160 hash = hashOfKnownKey();
  EXPECT_EQ(base58CheckEncode(0x00, hash), KnownAddress);
  Hash160 decoded{};
  ASSERT_TRUE(decodeP2pkhAddress(KnownAddress, decoded));
  EXPECT_EQ(decoded, hash);

  // `decoded` still holds the known key's hash here, so comparing it with a zero hash also proves
  // that the decoder overwrites all twenty bytes.
  ASSERT_TRUE(decodeP2pkhAddress("1111111111111111111114oLvT2", decoded));
  EXPECT_EQ(decoded, Hash160{});
}

TEST(Base58Check, DecodeRejectsMalformedAddresses) {
  const std::string valid = KnownAddress;
  // Copies the good address and replaces one character, so that each case built with it differs
  // from a valid address in a single place.
  auto withChar = [&](std::size_t at, char c) {
    std::string text = valid;
    text[at] = c;
    return text;
  };
  struct Case {
    const char* why;
    std::string text;
  };
  const Case cases[] = {
      {"25 characters", "1111111111111111111111111"},
      {"36 characters", valid + "z"},
      {"empty", ""},
      {"contains 0", withChar(5, '0')},
      {"contains O", withChar(5, 'O')},
      {"contains I", withChar(5, 'I')},
      {"contains l", withChar(5, 'l')},
      {"one character changed", withChar(16, valid[16] == 'a' ? 'b' : 'a')},
      {"last character changed", withChar(valid.size() - 1, valid.back() == 'f' ? 'g' : 'f')},
      {"version 0x05", base58CheckEncode(0x05, hashOfKnownKey())},
      {"number longer than 25 bytes", std::string(35, 'z')},
      {"space inside", withChar(10, ' ')},
  };
  for (const Case& c : cases) {
    Hash160 hash{};
    // A mark in the output: on failure decodeP2pkhAddress must leave the caller's hash untouched.
    // publicKeyFromPrivateHex follows the opposite rule and empties its output.
    hash[0] = 0x42;
    EXPECT_FALSE(decodeP2pkhAddress(c.text, hash)) << c.why;
    EXPECT_EQ(hash[0], 0x42) << c.why << ": output changed on failure";
  }
}

// ---- Public keys ------------------------------------------------------------------------

TEST(PublicKey, ComesFromPrivateKeyInEitherCase) {
  const std::string privateHex = "f55396199026d5ce4254e139f9eb4165f52f24eb634372fac7bdff8c075bba12";
  std::string publicHex;
  ASSERT_TRUE(publicKeyFromPrivateHex(privateHex, publicHex));
  EXPECT_EQ(publicHex, KnownPublicHex);

  // The digits a to f in capitals name the same key, so the public key must be the same, still
  // written in lower case.
  const std::string upper = toUpperAscii(privateHex);
  ASSERT_TRUE(publicKeyFromPrivateHex(upper, publicHex));
  EXPECT_EQ(publicHex, KnownPublicHex);
}

TEST(PublicKey, RefusesKeysWithoutACompressedPoint) {
  const std::string zero(64, '0');
  struct Case {
    const char* why;
    std::string privateHex;
  };
  // A private key must lie between 1 and the group order minus 1. The first two cases are
  // well-formed 32-byte values just outside that range, so only the range check can refuse them;
  // the others fail on length or digits. "not hex" keeps the full 64 characters, so its length
  // alone does not give it away.
  const Case cases[] = {
      {"zero key", zero},
      {"group order", "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364141"},
      {"31 bytes", std::string(62, '1')},
      {"33 bytes", std::string(66, '1')},
      {"odd length", std::string(63, '1')},
      {"not hex", std::string(63, '1') + "x"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand to show that a refusal empties the string: a key left from an earlier call
    // must not pass for the result of this one.
    std::string publicHex = "left over";
    EXPECT_FALSE(publicKeyFromPrivateHex(c.privateHex, publicHex)) << c.why;
    EXPECT_EQ(publicHex, "") << c.why;
  }
}

// Failure is reported as an empty address. The last case replaces only the final digit and keeps
// all 66 characters, so it is refused for the digit and not for the length.
TEST(PublicKey, AddressNeedsExactlyACompressedKey) {
  EXPECT_EQ(p2pkhAddressFromPublicHex(KnownPublicHex), KnownAddress);
  const std::string known = KnownPublicHex;
  EXPECT_EQ(p2pkhAddressFromPublicHex(known.substr(0, 64)), "");           // 32 bytes
  EXPECT_EQ(p2pkhAddressFromPublicHex(known + "00"), "");                  // 34 bytes
  EXPECT_EQ(p2pkhAddressFromPublicHex("04" + std::string(128, '1')), "");  // uncompressed
  EXPECT_EQ(p2pkhAddressFromPublicHex(known.substr(0, 65) + "g"), "");     // not hex
}

// ---- BIP32 ------------------------------------------------------------------------------

// The standard test vectors 1 and 2: each step is the child of the step before it, starting
// from the master of the seed.
struct Bip32Step {
  // HardenedIndex + n asks for hardened child n, a plain number for a normal one. The largest
  // used, HardenedIndex + 2147483647, is 2^31 + 2^31 - 1 = 4294967295, the last value 32 bits
  // hold.
  std::uint32_t index;
  const char* key;
  const char* chain;
};
struct Bip32Vector {
  const char* seed;
  const char* masterKey;
  const char* masterChain;
  // The order matters: a step's expected values hold only for the key that the steps before it
  // lead to.
  std::vector<Bip32Step> steps;
};

const std::vector<Bip32Vector>& bip32Vectors() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<Bip32Vector> vectors = {
      {"000102030405060708090a0b0c0d0e0f",
       "e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35",
       "873dff81c02f525623fd1fe5167eac3a55a049de3d314bb42ee227ffed37d508",
       {
           {HardenedIndex + 0, "edb2e14f9ee77d26dd93b4ecede8d16ed408ce149b6cd80b0715a2d911a0afea",
            "47fdacbd0f1097043b78c63c20c34ef4ed9a111d980047ad16282c7ae6236141"},
           {1, "3c6cb8d0f6a264c91ea8b5030fadaa8e538b020f0a387421a12de9319dc93368",
            "2a7857631386ba23dacac34180dd1983734e444fdbf774041578e9b6adb37c19"},
           {HardenedIndex + 2, "cbce0d719ecf7431d88e6a89fa1483e02e35092af60c042b1df2ff59fa424dca",
            "04466b9cc8e161e966409ca52986c584f07e9dc81f735db683c3ff6ec7b1503f"},
           {2, "0f479245fb19a38a1954c5c7c0ebab2f9bdfd96a17563ef28a6a4b1a2a764ef4",
            "cfb71883f01676f587d023cc53a35bc7f88f724b1f8c2892ac1275ac822a3edd"},
           {1000000000, "471b76e389e528d6de6d816857e012c5455051cad6660850e58372a6c3e6e7c8",
            "c783e67b921d2beb8f6b389cc646d7263b4145701dadd2161548a8b078e65e9e"},
       }},
      {"fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e"
       "7b7875726f6c696663605d5a5754514e4b484542",
       "4b03d6fc340455b363f51020ad3ecca4f0850280cf436c70c727923f6db46c3e",
       "60499f801b896d83179a4374aeb7822aaeaceaa0db1f85ee3e904c4defbd9689",
       {
           {0, "abe74a98f6c7eabee0428f53798f0ab8aa1bd37873999041703c742f15ac7e1e",
            "f0909affaa7ee7abe5dd4e100598d4dc53cd709d5a5c2cac40e7412f232f7c9c"},
           {HardenedIndex + 2147483647,
            "877c779ad9687164e9c2f4f0f4ff0340814392330693ce95a58fe18fd52e6e93",
            "be17a268474a6bb9c61e1d720cf6215e2a88c5406c4aee7b38547f585c9a37d9"},
           {1, "704addf544a06e5ee4bea37098463c23613da32020d604506da8c0518e1da4b7",
            "f366f48f1ea9f2d1d3fe958c95ca84ea18e4c4ddb9366c336c927eb246fb38cb"},
           {HardenedIndex + 2147483646,
            "f1c7c871a54a804afe328b4c83a1c33b8e5ff48f5087273f04efa83b247d6a2d",
            "637807030d55d01f9a0cb3a7839515d796bd07706386a6eddf06cc29a65a0e29"},
           {2, "bb7d39bdb83ecf58f2fd82b6d918341cbef428661ef01ab97c28a4842125ac23",
            "9452b549be8cea3ecb7a84bec10dcfd94afe4d129ebfd3b3cb58eedf394ed271"},
       }},
  };
  return vectors;
}

TEST(Bip32, ReproducesTheStandardVectors) {
  for (const Bip32Vector& v : bip32Vectors()) {
    SCOPED_TRACE(v.seed);
    ExtendedKey key;
    ASSERT_TRUE(masterKeyFromSeed(hexDecode(v.seed), key));
    EXPECT_EQ(hexEncode(key.key), v.masterKey);
    EXPECT_EQ(hexEncode(key.chain), v.masterChain);
    // One wrong derivation makes every later step of the vector wrong too, so the first failing
    // index in the output is the one to look at.
    for (const Bip32Step& step : v.steps) {
      SCOPED_TRACE(step.index);
      ExtendedKey child;
      ASSERT_TRUE(deriveChildPrivate(key, step.index, child));
      EXPECT_EQ(hexEncode(child.key), step.key);
      EXPECT_EQ(hexEncode(child.chain), step.chain);
      // Moves down one level only after the child has been compared; the next index is derived
      // from this key.
      key = child;
    }
  }
}

TEST(Bip32, NormalChildOfAKeyWithoutPublicPointFailsAndZeroesTheChild) {
  ExtendedKey parent;  // zero key: no public point for the HMAC data
  parent.chain.fill(0x11);
  ExtendedKey child;
  // The child starts with nonzero bytes, so finding zeros afterwards proves that the failing call
  // wrote them. Index 0 is a normal child, whose HMAC data begin with the parent's public point; a
  // hardened child would use the private key instead.
  child.key.fill(0x22);
  child.chain.fill(0x33);
  EXPECT_FALSE(deriveChildPrivate(parent, 0, child));
  EXPECT_EQ(child.key, ExtendedKey{}.key);
  EXPECT_EQ(child.chain, ExtendedKey{}.chain);
}

// ---- BIP39 ------------------------------------------------------------------------------

TEST(Bip39, WordListIsTheStandardEnglishList) {
  // The whole list is checked through one digest, so a changed, missing or reordered word is
  // noticed. Every word is followed by a newline, the last one too, since the digest covers these
  // bytes.
  std::string text;
  for (std::string_view word : Bip39EnglishWords) {
    text += word;
    text += '\n';
  }
  Sha256Digest digest{};
  ASSERT_TRUE(sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, digest));
  // The published SHA-256 of english.txt in the BIP39 repository.
  EXPECT_EQ(hexEncode(digest), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
}

TEST(Bip39, MnemonicChecksumAndWordSplitting) {
  // "abandon" is word 0, so eleven of them give 121 zero bits. The twelfth word adds the last 7
  // bits of entropy and 4 bits of checksum. For sixteen zero bytes the checksum is 3, hence
  // "about", word 3; a twelfth "abandon" would claim 0.
  const std::string abandon11 =
      "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon";
  // Twenty-three words. With "art" they form a correct 24-word BIP39 mnemonic, which is still
  // refused: mnemonicIsValid takes twelve words only.
  std::string abandon23 = abandon11 + " " + abandon11 + " abandon";
  struct Case {
    const char* why;
    std::string mnemonic;
    bool valid;
  };
  // Letter case is ignored, and spaces and tabs separate words in any number, also at both ends.
  // Line breaks do not count as separators, so even one trailing newline makes a good mnemonic
  // invalid.
  const Case cases[] = {
      {"standard vector", abandon11 + " about", true},
      {"standard vector",
       "legal winner thank year wave sausage worth useful legal winner thank yellow", true},
      {"standard vector", "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong", true},
      {"capitals", "LEGAL WINNER THANK YEAR WAVE SAUSAGE WORTH USEFUL LEGAL WINNER THANK YELLOW",
       true},
      {"mixed case",
       "Letter Advice Cage Absurd Amount Doctor Acoustic Avoid Letter Advice Cage Above", true},
      {"tabs, double spaces, separators at both ends",
       "\t legal\twinner  thank year\t\twave sausage worth useful legal winner thank yellow  \t",
       true},
      {"wrong last word", abandon11 + " abandon", false},
      {"24 words with a correct checksum", abandon23 + " art", false},
      {"11 words", abandon11, false},
      {"13 words", abandon11 + " about about", false},
      {"newline separators",
       "legal\nwinner\nthank\nyear\nwave\nsausage\nworth\nuseful\nlegal\nwinner\nthank\nyellow",
       false},
      {"trailing newline", abandon11 + " about\n", false},
      {"CR LF separator", abandon11 + "\r\nabout", false},
      {"word not in the list", abandon11 + " abou", false},
      {"empty", "", false},
      {"only separators", " \t ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(mnemonicIsValid(c.mnemonic), c.valid) << c.why;
}

}  // namespace
}  // namespace quillmere
