// A browser wallet's view of a name: headless Chromium, on a page of another origin, does what
// a wallet that runs in a web page does (the well-known document, the key, the P2P
// destination, the delivery of a BEEF), subject to CORS like such a wallet.
//
//   node browser.mjs --page https://wallet.test/wallet.html --name alice@shop.test
//                    --address <the wallet's payment address> --untrusted https://other.test/
//                    --cors present|absent
//
// Chromium trusts the run's CA alone: it gets a fresh home whose NSS database holds only that
// CA, and a fresh profile. --untrusted is a page whose certificate comes from another CA,
// which it must refuse. With "--cors present" every step must succeed and the payment reach
// the broadcaster; with "--cors absent" (the site sends no Access-Control-Allow-Origin) every
// step must be blocked by CORS and nothing be broadcast. Prints one line per step; exits 0
// when the outcome is the expected one, else prints "FAILED: ..." and exits 1.
import { execFileSync } from 'node:child_process'
import { accessSync, constants, mkdirSync, mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { delimiter, join } from 'node:path'
import { chromium } from 'playwright-core'
import { PrivateKey } from '@bsv/sdk'
import {
  acceptedTransactions, check, checkAccepted, fail, fundingParent, limitRunningTime, p2pkhScriptHex,
  pay, readArguments, testnetFolder
} from './payer.mjs'

limitRunningTime(150)
const options = readArguments(['page', 'name', 'address', 'untrusted', 'cors'])
if (!['present', 'absent'].includes(options.cors)) fail('--cors is present or absent')
const corsPresent = options.cors === 'present'
const amount = 1200

function onPath (names) {
  for (const folder of (process.env.PATH || '').split(delimiter)) {
    for (const name of names) {
      const path = join(folder, name)
      try {
        accessSync(path, constants.X_OK)
        return path
      } catch {}
    }
  }
  return ''
}

const executablePath = onPath(['chromium', 'chromium-browser'])
if (executablePath === '') fail('chromium is not on PATH (scripts/install-deps installs it)')

// An NSS database of its own, holding the run's CA as the one root it adds.
const home = mkdtempSync(join(tmpdir(), 'quillmere-browser-'))
const nss = join(home, '.pki', 'nssdb')
mkdirSync(nss, { recursive: true })
execFileSync('certutil', ['-N', '-d', `sql:${nss}`, '--empty-password'])
execFileSync('certutil', ['-A', '-d', `sql:${nss}`, '-n', 'Quillmere test CA', '-t', 'C,,',
  '-i', join(testnetFolder(), 'ca', 'ca.crt')])

// The capabilities as a payer outside the browser reads them: with the header gone, the page
// cannot read the document, and tries each route at these addresses all the same.
const document = await (await fetch(`https://${options.name.split('@')[1]}/.well-known/bsvalias`)).json()

// The payment the page delivers: the amount to the wallet's script, from the payer's own coins.
const key = PrivateKey.fromRandom()
const payment = await pay(key, fundingParent(key, [20000]), 0,
  [{ script: p2pkhScriptHex(options.address), satoshis: amount }])
const before = acceptedTransactions().length

const root = process.getuid && process.getuid() === 0
const context = await chromium.launchPersistentContext(join(home, 'profile'), {
  executablePath,
  headless: true,
  // Chromium's sandbox cannot start as root.
  chromiumSandbox: !root,
  env: { ...process.env, HOME: home },
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync']
})
let failure = null
try {
  const page = context.pages()[0] || await context.newPage()
  const blocked = []
  page.on('console', message => {
    if (message.text().includes('blocked by CORS policy')) blocked.push(message.text())
  })

  // Another CA's certificate is refused: nothing but the run's CA is trusted. In a tab of its
  // own, whose error page would otherwise cut into the next navigation.
  let refusal = ''
  const probe = await context.newPage()
  try {
    await probe.goto(options.untrusted)
  } catch (error) {
    refusal = String(error.message)
  }
  await probe.close()
  check(refusal.includes('ERR_CERT_AUTHORITY_INVALID'),
    `a page certified by another CA was not refused as such: ${refusal || 'it loaded'}`)
  console.log('ok a certificate of another CA is refused')

  const loaded = await page.goto(options.page)
  check(loaded && loaded.ok(), `the wallet's page did not load: ${loaded && loaded.status()}`)
  console.log(`ok the wallet's page is on ${new URL(page.url()).origin}`)

  const result = await page.evaluate(async ({ name, amount, beef, known }) => {
    const [alias, domain] = name.split('@')
    const fill = template => String(template).replace('{alias}', alias).replace('{domain.tld}', domain)
    const steps = []
    async function step (what, url, body) {
      const init = body === undefined
        ? {}
        : { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }
      try {
        const reply = await fetch(url, init)
        const data = await reply.json()
        steps.push({ what, status: reply.status, data })
        return reply.ok ? data : null
      } catch (error) {
        steps.push({ what, error: String(error) })
        return null
      }
    }
    const document = await step('the well-known document', `https://${domain}/.well-known/bsvalias`)
    const capabilities = (document && document.capabilities) || known
    const key = await step('the key', fill(capabilities.pki))
    const destination = await step('the P2P destination', fill(capabilities['2a40af698840']),
      { satoshis: amount })
    const delivery = await step('the BEEF delivery', fill(capabilities['5c55a7fdb7bb']),
      { beef, reference: destination ? destination.reference : 'none', metadata: { note: 'from a page' } })
    return { steps, pubkey: key && key.pubkey, destination, txid: delivery && delivery.txid }
  }, { name: options.name, amount, beef: payment.toHexBEEF(), known: document.capabilities })

  for (const step of result.steps) {
    console.log(`${step.error ? 'blocked' : 'read'} ${step.what}: ${step.error || `HTTP ${step.status}`}`)
  }
  if (corsPresent) {
    check(result.steps.every(step => !step.error && step.status === 200),
      `not every step succeeded: ${JSON.stringify(result.steps)}`)
    const outputs = result.destination.outputs
    check(outputs.every(output => output.script === p2pkhScriptHex(options.address)) &&
      outputs.reduce((sum, output) => sum + output.satoshis, 0) === amount,
    `the destination was ${JSON.stringify(outputs)}`)
    check(result.txid === payment.id('hex'), `the delivery answered txid ${result.txid}, not ${payment.id('hex')}`)
    checkAccepted(before, [payment])
    console.log(`ok the page paid ${amount} sats: txid ${result.txid}, and the broadcaster holds it`)
  } else {
    check(result.steps.every(step => step.error), `a step was read without the header: ${JSON.stringify(result.steps)}`)
    check(blocked.length === result.steps.length,
      `Chromium reported ${blocked.length} CORS blocks for ${result.steps.length} steps: ${blocked.join(' | ')}`)
    checkAccepted(before, [])
    console.log('ok every step was blocked by CORS, and nothing was broadcast')
  }
} catch (error) {
  failure = error
} finally {
  await context.close()
  rmSync(home, { recursive: true, force: true })
}
if (failure) fail(failure.message)
process.exit(0)
