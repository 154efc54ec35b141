// Pays a name the way today's wallets do, with the payers' own libraries from npm: @bsv/paymail
// asks the name's P2P destination and delivers, @bsv/sdk signs the transactions, makes the BEEF
// and, for a payer that broadcasts first, sends the transaction to the broadcaster itself.
//
//   node pay.mjs --name alice@shop.test --address <the wallet's payment address>
//
// Inside the test network, with NODE_EXTRA_CA_CERTS naming the run's CA. Prints one line per
// step and exits 0 once every payment was made and checked; else prints "FAILED: ..." and
// exits 1.
import { ARC, PrivateKey } from '@bsv/sdk'
import {
  acceptedTransactions, broadcasterRequests, check, checkAccepted, fail, fundingParent, limitRunningTime, p2pkhScriptHex,
  pay, paymailClient, readArguments
} from './payer.mjs'

limitRunningTime(120)
const { name, address } = readArguments(['name', 'address'])
const wallet = p2pkhScriptHex(address)
const client = paymailClient()
const key = PrivateKey.fromRandom()
const parent = fundingParent(key, [50000, 50000])
const before = acceptedTransactions().length
const requestsBefore = broadcasterRequests().length

// A destination as a payer checks it, and that it pays the wallet alone.
async function destination (satoshis) {
  const answer = await client.getP2pPaymentDestination(name, satoshis)
  check(answer.outputs.every(output => output.script === wallet),
    `the destination pays ${JSON.stringify(answer.outputs)}, not the wallet's script ${wallet}`)
  console.log(`ok destination of ${satoshis} sats: ${answer.outputs.length} output(s) to ${address}`)
  return answer
}

try {
  // A payer that leaves the broadcasting to the receiver: the BEEF, with metadata.
  const first = await destination(1500)
  const beefPayment = await pay(key, parent, 0, first.outputs)
  const beef = beefPayment.toHexBEEF()
  const metadata = {
    sender: 'payer@wallet.test',
    pubkey: key.toPublicKey().toString(),
    signature: client.createP2PSignature(beefPayment.id('hex'), key),
    note: 'for the shop'
  }
  const delivered = await client.sendBeefTransactionP2P(name, beef, first.reference, metadata)
  check(delivered.txid === beefPayment.id('hex'),
    `the BEEF delivery answered txid ${delivered.txid}, not ${beefPayment.id('hex')}`)
  console.log(`ok BEEF delivered: txid ${delivered.txid}`)

  // The same delivery again (a payer that retries) is the same payment, not a second one.
  const again = await client.sendBeefTransactionP2P(name, beef, first.reference, metadata)
  check(again.txid === beefPayment.id('hex'), `the repeated delivery answered txid ${again.txid}`)
  const sent = broadcasterRequests().slice(requestsBefore)
    .filter(request => request.method === 'POST' && request.reply && request.reply.txid === beefPayment.id('hex'))
  check(sent.length === 1, `the site broadcast the BEEF payment ${sent.length} times for two deliveries`)
  console.log(`ok BEEF delivered again: txid ${again.txid}, broadcast once`)

  // A payer that broadcasts first, then delivers the raw hex without metadata.
  const second = await destination(2500)
  const rawPayment = await pay(key, parent, 1, second.outputs)
  const broadcast = await rawPayment.broadcast(new ARC('https://arc.test'))
  check(broadcast.status === 'success', `the payer's own broadcast failed: ${JSON.stringify(broadcast)}`)
  console.log(`ok broadcast by the payer: txid ${broadcast.txid}`)
  const raw = await client.sendTransactionP2P(name, rawPayment.toHex(), second.reference)
  check(raw.txid === rawPayment.id('hex'),
    `the raw delivery answered txid ${raw.txid}, not ${rawPayment.id('hex')}`)
  console.log(`ok raw hex delivered after the broadcast: txid ${raw.txid}`)

  // What reached the network is exactly what the payer paid, each once.
  checkAccepted(before, [beefPayment, rawPayment])
  console.log('ok the broadcaster holds exactly these two transactions')
} catch (error) {
  fail(error.message)
}
process.exit(0)
