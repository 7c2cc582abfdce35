// A small MCP server on standard input and output for the connector tests.
// Each flag after the script name switches on one misbehaviour:
//   silent        never answers anything
//   exit-after-init  exits right after answering initialize
//   stderr-flood  writes megabytes to standard error before answering
//   hung-ping     answers everything but ping
//   ignore-term   ignores SIGTERM
//   linger        lives on after its standard input closes
//   grandchild    starts a child process that ignores SIGTERM and lives on
//   ask-client    before answering tools/list, sends the client a ping and an unknown request
//   flood         after answering tools/list, writes to standard output without end and without a line feed
// Tools: echo (its arguments back), env (the value of the variable named
// by "name"), slow (answers after "ms" milliseconds), fail (isError with two
// texts), image (an image only), search, list_tasks, create_record, exit
// (exits at once).
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

const flags = new Set(process.argv.slice(2));
if (flags.has('ignore-term')) process.on('SIGTERM', () => {});
if (flags.has('linger')) setInterval(() => {}, 1000);
if (flags.has('grandchild')) {
  const child = spawn(process.execPath, ['-e', "process.on('SIGTERM',()=>{});setInterval(()=>{},1000)"], { stdio: 'ignore' });
  process.stderr.write(`grandchild ${child.pid}\n`);
}

const send = (message) => process.stdout.write(JSON.stringify(message) + '\n');
const answer = (id, result) => send({ jsonrpc: '2.0', id, result });
const text = (t) => ({ content: [{ type: 'text', text: t }] });

const tools = ['echo', 'env', 'slow', 'fail', 'image', 'search', 'list_tasks', 'create_record', 'exit'].map((name) => ({
  name,
  description: name === 'echo' ? 'x'.repeat(3000) : `The ${name} tool`,
  inputSchema: { type: 'object', properties: {} },
}));
if (flags.has('no-description')) delete tools[1].description;

let clientAnswers = [];
let nextId = 1000;

const handle = async (message) => {
  if (flags.has('silent')) return;
  if (message.method === undefined) {
    clientAnswers.push(message);
    return;
  }
  const { id, method, params } = message;
  if (id === undefined) return;
  switch (method) {
    case 'initialize':
      if (flags.has('stderr-flood')) {
        const chunk = 'e'.repeat(64 * 1024) + '\n';
        for (let i = 0; i < 64; i++) process.stderr.write(chunk);
      }
      answer(id, { protocolVersion: params.protocolVersion, capabilities: { tools: {} }, serverInfo: { name: 'fake', version: '1' } });
      if (flags.has('exit-after-init')) setTimeout(() => process.exit(3), 50);
      return;
    case 'ping':
      if (!flags.has('hung-ping')) answer(id, {});
      return;
    case 'tools/list':
      if (flags.has('ask-client')) {
        send({ jsonrpc: '2.0', id: nextId++, method: 'ping' });
        send({ jsonrpc: '2.0', id: nextId++, method: 'sampling/createMessage', params: {} });
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      answer(id, { tools, nextCursor: flags.has('paged') ? 'page-2' : undefined });
      if (flags.has('flood')) {
        const chunk = 'f'.repeat(1024 * 1024);
        const flood = () => {
          while (process.stdout.write(chunk));
          process.stdout.once('drain', flood);
        };
        setTimeout(flood, 50);
      }
      return;
    case 'tools/call': {
      const args = params.arguments;
      switch (params.name) {
        case 'echo': return answer(id, text(JSON.stringify(args === undefined ? null : args)));
        case 'env': return answer(id, text(process.env[args.name] ?? '<unset>'));
        case 'slow': return setTimeout(() => answer(id, text(`slept ${args.ms}`)), args.ms);
        case 'fail': return answer(id, { content: [{ type: 'text', text: 'first' }, { type: 'text', text: 'second' }], isError: true });
        case 'image': return answer(id, { content: [{ type: 'image', data: 'AAAA', mimeType: 'image/png' }] });
        case 'exit': return process.exit(4);
        case 'client-answers': return answer(id, text(JSON.stringify(clientAnswers)));
        default: return answer(id, text(`${params.name} ran`));
      }
    }
    default:
      send({ jsonrpc: '2.0', id, error: { code: -32601, message: `no ${method}` } });
  }
};

createInterface({ input: process.stdin }).on('line', (line) => {
  if (line.trim() === '') return;
  handle(JSON.parse(line));
});
