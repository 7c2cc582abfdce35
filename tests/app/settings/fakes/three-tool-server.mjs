// A small MCP server on standard input and output with three tools
// (lookup_pages, fetch_page, create_page) for the connector settings tests.
// With the flag "hung-ping" it answers everything but ping; with "slow-list"
// it lists its tools only after 200 ms; the variable named by the flag
// "--require VAR" must be set, else it exits at once.
import { createInterface } from 'node:readline';

const args = process.argv.slice(2);
const required = args.indexOf('--require');
if (required >= 0 && !process.env[args[required + 1]]) process.exit(4);
const hungPing = args.includes('hung-ping');
const slowList = args.includes('slow-list');

const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const tools = ['lookup_pages', 'fetch_page', 'create_page'].map((name) => ({
  name,
  description: `The ${name} tool`,
  inputSchema: { type: 'object', properties: {} },
}));

createInterface({ input: process.stdin }).on('line', (line) => {
  let message;
  try {
    message = JSON.parse(line);
  } catch {
    return;
  }
  const { id, method, params } = message;
  if (id === undefined || method === undefined) return;
  if (method === 'initialize') {
    send({ jsonrpc: '2.0', id, result: { protocolVersion: params.protocolVersion, capabilities: { tools: {} }, serverInfo: { name: 'three', version: '1' } } });
  } else if (method === 'tools/list') {
    const answer = () => send({ jsonrpc: '2.0', id, result: { tools } });
    if (slowList) setTimeout(answer, 200);
    else answer();
  } else if (method === 'ping') {
    if (!hungPing) send({ jsonrpc: '2.0', id, result: {} });
  } else if (method === 'tools/call') {
    send({ jsonrpc: '2.0', id, result: { content: [{ type: 'text', text: 'ok' }] } });
  } else {
    send({ jsonrpc: '2.0', id, error: { code: -32601, message: 'no such method' } });
  }
});
