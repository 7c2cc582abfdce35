// Drives the real wendril-mcp binary the way an outside agent does: through
// the official MCP client library over standard input and output. The unit
// tests call the server's functions directly; only this test finds out
// whether a real client accepts what the process writes.
//
// Run: WENDRIL_MCP=<path to wendril-mcp> WENDRIL_DB=<path to wendril-db> node --test tests/e2e/McpClientTest.mjs

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const runFile = promisify(execFile);

// A checkout whose npm packages were never installed skips every test,
// saying how to install them (ctest counts the run as skipped, not passed).
async function loadClientLibrary() {
  try {
    const [{ Client }, { StdioClientTransport }, { McpError }] = await Promise.all([
      import('@modelcontextprotocol/sdk/client/index.js'),
      import('@modelcontextprotocol/sdk/client/stdio.js'),
      import('@modelcontextprotocol/sdk/types.js'),
    ]);
    return { library: { Client, StdioClientTransport, McpError } };
  } catch (error) {
    return {
      missing:
        'The MCP client library is not installed in tests/e2e/node_modules: run scripts/setup.sh ' +
        `(it runs "npm ci --prefix tests/e2e"). Cause: ${error.message}`,
    };
  }
}

function binaryFromEnvironment(variable) {
  const file = process.env[variable];
  if (!file)
    throw new Error(`${variable} must name the built binary (ctest sets it; for a direct run set it yourself).`);
  if (!existsSync(file)) throw new Error(`${variable} names ${file}, which does not exist: build it first.`);
  return file;
}

const { library, missing } = await loadClientLibrary();
const { Client, StdioClientTransport, McpError } = library ?? {};
const serverBinary = binaryFromEnvironment('WENDRIL_MCP');
const databaseTool = binaryFromEnvironment('WENDRIL_DB');

const testTimeout = 20_000;

// The server's day starts at 05:00 local time; the server runs in UTC here,
// so the day is the UTC date five hours ago.
const dayFlipHours = 5;
function activeDay(now = new Date()) {
  return new Date(now.getTime() - dayFlipHours * 3_600_000).toISOString().slice(0, 10);
}

// Runs a program to its end, killing it if it outlives the timeout.
function runToExit(command, args, { timeoutMs = 10_000, env } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${command} did not exit within ${timeoutMs} ms`));
    }, timeoutMs);
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

const expectedToolNames = [
  'cancel_task', 'clear_waiting_on', 'complete_task', 'convert_type', 'create_folder', 'create_goal',
  'create_project', 'create_task', 'delete_folder', 'delete_goal', 'delete_project', 'delete_task',
  'get_task', 'list_folders', 'list_goals', 'list_projects', 'list_tasks', 'move_task', 'move_to_someday',
  'pin_task', 'schedule_task', 'search_tasks', 'set_deadline', 'set_waiting_on', 'unpin_task',
  'update_description', 'update_folder', 'update_goal', 'update_project', 'update_title', 'web_search',
];

describe('wendril-mcp driven by the MCP client library', { skip: missing }, () => {
  let folder;
  let client;
  let transport;
  let serverPid;
  let serverErrors = '';
  const clientErrors = [];

  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'wendril-e2e-'));
    const database = path.join(folder, 'wendril.sqlite');
    await runFile(databaseTool, ['init', database], { timeout: 30_000 });
    assert.ok(existsSync(database), 'wendril-db init made no database file');

    transport = new StdioClientTransport({
      command: serverBinary,
      args: ['--db-path', database],
      // UTC makes the stored day forms predictable; a private configuration
      // folder keeps the developer's own preferences out of the run.
      env: { TZ: 'UTC', XDG_CONFIG_HOME: folder },
      stderr: 'pipe',
    });
    transport.stderr.on('data', (chunk) => (serverErrors += chunk));
    client = new Client({ name: 'wendril-e2e', version: '1.0.0' });
    client.onerror = (error) => clientErrors.push(error);
    await client.connect(transport);
    serverPid = transport.pid;
  }, { timeout: testTimeout });

  after(async () => {
    await client?.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  // One tool call whose answer is one JSON text; `isError` says whether the
  // server flagged it as failed.
  async function call(name, args = {}) {
    const result = await client.callTool({ name, arguments: args });
    assert.equal(result.content.length, 1, `${name}: one content item`);
    assert.equal(result.content[0].type, 'text', `${name}: a text item`);
    const text = result.content[0].text;
    return { isError: result.isError === true, text, value: JSON.parse(text) };
  }

  async function succeed(name, args = {}) {
    const answer = await call(name, args);
    assert.equal(answer.isError, false, `${name} failed: ${answer.text}`);
    return answer.value;
  }

  async function createTask(title, extra = {}) {
    const created = await succeed('create_task', { title, ...extra });
    assert.equal(created.success, true);
    assert.match(created.task_id, /^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$/);
    assert.equal(created.task.title, title);
    return created.task_id;
  }

  test('the handshake names the server, and the tool list describes all 31 tools', { timeout: testTimeout }, async () => {
    assert.deepEqual(client.getServerVersion(), { name: 'wendril-mcp', version: '1.0' });
    assert.deepEqual(client.getServerCapabilities(), { tools: {} });

    const { tools } = await client.listTools();
    assert.equal(tools.length, 31);
    assert.deepEqual(tools.map((tool) => tool.name).sort(), expectedToolNames);
    for (const tool of tools) {
      assert.equal(typeof tool.description, 'string', tool.name);
      assert.ok(tool.description.length > 0, `${tool.name} has an empty description`);
      assert.equal(tool.inputSchema.type, 'object', tool.name);
      assert.equal(typeof tool.inputSchema.properties, 'object', tool.name);
      for (const [argument, schema] of Object.entries(tool.inputSchema.properties)) {
        assert.ok(['string', 'number'].includes(schema.type), `${tool.name}.${argument}: ${schema.type}`);
        assert.ok(schema.description, `${tool.name}.${argument} has no description`);
      }
    }

    // A method the server does not serve reaches the client as a protocol
    // error, and the session goes on.
    await assert.rejects(client.ping(), (error) => {
      assert.ok(error instanceof McpError);
      assert.equal(error.code, -32601);
      assert.match(error.message, /Method not found: ping/);
      return true;
    });
    assert.equal((await client.listTools()).tools.length, 31);
  });

  test('tasks pinned into the Big 3 are planned for today, and the fourth goes to Other', { timeout: testTimeout }, async () => {
    const dayBefore = activeDay();
    const ids = [];
    for (const title of ['Draft the budget', 'Call the plumber', 'Book flights', 'Renew passport'])
      ids.push(await createTask(title));

    // Without a date the task goes into today's plan; the others name that
    // day, so a day that turns during the test cannot split them.
    const pins = [await succeed('pin_task', { task_id: ids[0], section: 'big3' })];
    const today = pins[0].date;
    assert.ok([dayBefore, activeDay()].includes(today), `pinned for ${today}, not today`);
    for (const id of ids.slice(1)) pins.push(await succeed('pin_task', { task_id: id, section: 'big3', date: today }));

    for (const pin of pins.slice(0, 3)) {
      assert.equal(pin.success, true);
      assert.equal(pin.section, 'big3');
      assert.equal(pin.date, today);
      assert.equal(pin.big3_full, undefined);
    }
    assert.equal(pins[3].section, 'other');
    assert.equal(pins[3].date, today);
    assert.equal(pins[3].big3_full, true);
    assert.equal(pins[3].message, 'Big 3 is full, so it went to the top of Other.');

    // The read tools give the stored form: the start of the day in UTC.
    const storedDay = `${today} 00:00:00.000`;
    const task = await succeed('get_task', { task_id: ids[0] });
    assert.deepEqual(task, {
      id: ids[0], title: 'Draft the budget', description: '', planned_at: storedDay, due_at: '', completed: false,
      waiting_on: null,
    });
    const listed = await succeed('list_tasks');
    for (const id of ids) {
      const entry = listed.find((row) => row.id === id);
      assert.ok(entry, `list_tasks misses ${id}`);
      assert.equal(entry.planned_at, storedDay);
      assert.equal(entry.completed, false);
    }
  });

  test('a task waits on a person until a day, then is taken back', { timeout: testTimeout }, async () => {
    const id = await createTask('Contract review');

    const set = await succeed('set_waiting_on', { task_id: id, person_name: 'Ada Lovelace', follow_up_on: '2030-01-15' });
    assert.equal(set.success, true);
    assert.equal(set.message, 'Waiting on Ada Lovelace until 2030-01-15');
    assert.equal(set.follow_up.task_id, id);
    assert.equal(set.follow_up.state, 'open');
    const waitingOn = { id: set.follow_up.id, person_name: 'Ada Lovelace', follow_up_on: '2030-01-15' };

    assert.deepEqual((await succeed('get_task', { task_id: id })).waiting_on, waitingOn);
    assert.deepEqual((await succeed('list_tasks')).find((row) => row.id === id)?.waiting_on, waitingOn);
    assert.deepEqual(await succeed('search_tasks', { query: 'Contract review' }), [
      { id, title: 'Contract review', waiting_on: waitingOn },
    ]);

    const cleared = await succeed('clear_waiting_on', { task_id: id });
    assert.equal(cleared.success, true);
    assert.equal(cleared.message, 'No longer waiting on Ada Lovelace');
    assert.equal(cleared.follow_up.id, waitingOn.id);
    assert.equal(cleared.follow_up.state, 'cancelled');

    const task = await succeed('get_task', { task_id: id });
    assert.equal(task.waiting_on, null);
    assert.equal(task.title, 'Contract review');
  });

  test('a pillar holds a goal and a task', { timeout: testTimeout }, async () => {
    const pillar = await succeed('create_folder', { name: 'Health', percentage: 30 });
    assert.equal(pillar.success, true);
    const folderId = pillar.folder_id;
    assert.ok(folderId);
    assert.deepEqual((await succeed('list_folders')).find((row) => row.id === folderId), {
      id: folderId, name: 'Health', percentage: 30,
    });

    const created = await succeed('create_goal', { description: 'Run a half marathon', folder_id: folderId });
    assert.equal(created.success, true);
    assert.equal(created.goal.description, 'Run a half marathon');
    assert.equal(created.goal.folder_id, folderId);
    assert.equal(created.goal.status, 'open');
    assert.deepEqual((await succeed('list_goals')).find((row) => row.id === created.goal.id), {
      id: created.goal.id, description: 'Run a half marathon', status: 'open', is_focus: false, year: null,
    });

    // Agents copy ids in either case; the filter still finds the pillar's task.
    const taskId = await createTask('Morning run', { folder_id: folderId });
    const inPillar = await succeed('list_tasks', { folder_id: folderId.toUpperCase() });
    assert.deepEqual(inPillar.map((row) => row.id), [taskId]);
  });

  test('failed calls come back flagged as errors with the reason', { timeout: testTimeout }, async () => {
    const id = await createTask('Something to wait on');
    const cases = [
      { name: 'get_task', args: { task_id: 'no-such-task' }, answer: { error: 'Task not found' } },
      {
        name: 'get_task', args: { task_id: id, folder_id: 'x' },
        answer: { error: 'get_task does not accept the argument folder_id.', code: 'validation', retryable: false },
      },
      {
        name: 'set_waiting_on', args: { task_id: id, follow_up_on: '2030-01-15' },
        answer: {
          error: 'person_name is required: who the task is waiting on.', code: 'required_parameter_missing',
          retryable: false,
        },
      },
      {
        name: 'pin_task', args: { task_id: 'no-such-task', section: 'big3' },
        answer: { error: 'No task found with that id.', code: 'not_found', retryable: false },
      },
      { name: 'no_such_tool', args: {}, answer: { error: 'Unknown tool: no_such_tool' } },
    ];
    for (const { name, args, answer } of cases) {
      const result = await call(name, args);
      assert.equal(result.isError, true, `${name} ${JSON.stringify(args)} was not flagged: ${result.text}`);
      assert.deepEqual(result.value, answer, `${name} ${JSON.stringify(args)}`);
    }
    // The refused write left the task as it was.
    assert.equal((await succeed('get_task', { task_id: id })).waiting_on, null);
  });

  test('closing the client ends the server cleanly', { timeout: testTimeout }, async () => {
    assert.ok(isRunning(serverPid), 'the server stopped before the client closed');
    await client.close();
    assert.equal(isRunning(serverPid), false, 'the server outlived the client');
    assert.deepEqual(clientErrors.map(String), [], 'the client rejected something the server wrote');
    assert.equal(serverErrors, '', 'the server complained on standard error');
  });
});

describe('wendril-mcp without a database', { skip: missing }, () => {
  let folder;
  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'wendril-e2e-missing-'));
  });
  after(async () => {
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('a missing file is refused, and no file is left behind', { timeout: testTimeout }, async () => {
    for (const database of [path.join(folder, 'wendril.sqlite'), path.join(folder, 'no-folder', 'wendril.sqlite')]) {
      const result = await runToExit(serverBinary, ['--db-path', database]);
      assert.equal(result.code, 1, database);
      assert.equal(result.stderr, `Failed to open database at: ${database}\n`);
      assert.equal(result.stdout, '');
      assert.equal(existsSync(database), false, `${database} was created`);
    }
  });
});
