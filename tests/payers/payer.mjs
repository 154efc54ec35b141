// What the payers of the test network share: a payer's own key and coins, the transactions it
// signs with @bsv/sdk, @bsv/paymail's client resolving names through the test network's DNS,
// and the broadcaster's record of what reached the network.
//
// The coins come from a parent transaction the payer makes up: it spends an outpoint nobody
// has and carries a merkle path of its own block, so a BEEF holding it is complete. Neither
// the broadcaster nor the plugin checks scripts or proofs against a chain, which this network
// does not have; every other byte is a real, signed transaction.
import dns from 'node:dns'
import { randomBytes } from 'node:crypto'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { PaymailClient } from '@bsv/paymail/client'
import { LockingScript, MerklePath, P2PKH, Transaction, UnlockingScript } from '@bsv/sdk'

// "--name value" pairs; every one named in required must be there.
export function readArguments (required) {
  const values = {}
  const argv = process.argv.slice(2)
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) fail(`bad argument ${argv[i]}`)
    values[argv[i].slice(2)] = argv[i + 1]
  }
  for (const name of required) {
    if (values[name] === undefined) fail(`--${name} is missing`)
  }
  return values
}

export function fail (text) {
  console.log(`FAILED: ${text}`)
  process.exit(1)
}

// Throws, so that what a payer started (a browser) is closed on the way out.
export function check (condition, text) {
  if (!condition) throw new Error(text)
}

// A payer that stops answering must not hold up the suite.
export function limitRunningTime (seconds) {
  setTimeout(() => fail(`still running after ${seconds} s`), seconds * 1000).unref()
}

// The run folder of the test network; the payers run inside it only.
export function testnetFolder () {
  const folder = process.env.QUILLMERE_TESTNET
  if (!folder) fail('QUILLMERE_TESTNET is not set: run inside scripts/testnet')
  return folder
}

// Node's own resolver reads the namespace's resolv.conf, so SRV questions go to the test
// network's DNS server; without it the client would ask a public DNS-over-HTTPS service.
export function paymailClient () {
  return new PaymailClient(undefined, { dns })
}

export function p2pkhScriptHex (address) {
  return new P2PKH().lock(address).toHex()
}

// A made-up parent with one output of each amount to key's address.
export function fundingParent (key, amounts) {
  const parent = new Transaction()
  parent.addInput({
    sourceTXID: randomBytes(32).toString('hex'),
    sourceOutputIndex: 0,
    unlockingScript: new UnlockingScript(),
    sequence: 0xffffffff
  })
  for (const satoshis of amounts) {
    parent.addOutput({ lockingScript: new P2PKH().lock(key.toAddress()), satoshis })
  }
  parent.merklePath = MerklePath.fromCoinbaseTxidAndHeight(parent.id('hex'), 900000)
  return parent
}

// Spends output vout of source to the outputs a destination gave, the rest less a fee back to
// key, signed.
export async function pay (key, source, vout, outputs) {
  const fee = 100
  const tx = new Transaction()
  tx.addInput({
    sourceTransaction: source,
    sourceOutputIndex: vout,
    unlockingScriptTemplate: new P2PKH().unlock(key)
  })
  let paid = 0
  for (const output of outputs) {
    tx.addOutput({ lockingScript: LockingScript.fromHex(output.script), satoshis: output.satoshis })
    paid += output.satoshis
  }
  const change = source.outputs[vout].satoshis - paid - fee
  check(change > 0, 'the payer has too few coins for this payment')
  tx.addOutput({ lockingScript: new P2PKH().lock(key.toAddress()), satoshis: change })
  await tx.sign()
  return tx
}

function records (name) {
  const path = join(testnetFolder(), 'arc', name)
  if (!existsSync(path)) return []
  return readFileSync(path, 'utf8').split('\n').filter(line => line !== '').map(line => JSON.parse(line))
}

// Every transaction the broadcaster accepted so far, in order: {"txid", "hex", "format"}.
export function acceptedTransactions () {
  return records('accepted.jsonl')
}

// Every request the broadcaster answered so far: {"method", "target", ..., "reply"}.
export function broadcasterRequests () {
  return records('requests.jsonl')
}

// What the broadcaster accepted since the first `since` records is exactly txs, in order.
export function checkAccepted (since, txs) {
  const added = acceptedTransactions().slice(since).map(entry => `${entry.txid} ${entry.hex}`)
  const wanted = txs.map(tx => `${tx.id('hex')} ${tx.toHex()}`)
  check(JSON.stringify(added) === JSON.stringify(wanted),
    `the broadcaster accepted ${JSON.stringify(added)}, not ${JSON.stringify(wanted)}`)
}
