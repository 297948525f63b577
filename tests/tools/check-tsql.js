// Reads a JSON array of statement texts and parses each as T-SQL. Named parameters
// ":Name" are written as T-SQL variables "@Name" first. Prints one JSON object:
// {"checked": n, "failed": [{"sql": ..., "error": ...}]}; exit code 1 when any failed.
// The TransactSQL grammar is lenient (it reads "SELEC x" as an assignment and takes
// LIMIT), so each text must also parse to one statement of the kind its first word
// names, and SQLite-only constructs are refused by name.
const fs = require('fs');
const path = require('path');
const modules = process.env.KX_SQLPARSER_MODULES;
const { Parser } = require(modules ? path.resolve(modules, 'node-sql-parser') : 'node-sql-parser');

const texts = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const parser = new Parser();
const failed = [];
for (const sql of texts) {
  const tsql = sql.replace(/'[^']*'|:([A-Za-z_][A-Za-z0-9_]*)/g, (m, name) => (name ? '@' + name : m));
  const kind = tsql.trim().split(/\s+/)[0].toLowerCase();
  const sqliteOnly = /\bLIMIT\b|\|\||\bIFNULL\b|\bGROUP_CONCAT\b|\bPRAGMA\b/i.exec(tsql.replace(/'[^']*'/g, "''"));
  try {
    if (sqliteOnly) throw new Error('SQLite-only construct: ' + sqliteOnly[0]);
    let ast = parser.astify(tsql, { database: 'TransactSQL' });
    if (Array.isArray(ast)) {
      if (ast.length !== 1) throw new Error(ast.length + ' statements');
      ast = ast[0];
    }
    if (!ast || ast.type !== kind) throw new Error('parsed as ' + (ast && ast.type) + ', not ' + kind);
  } catch (e) {
    failed.push({ sql, error: String(e.message).split('\n')[0] });
  }
}
process.stdout.write(JSON.stringify({ checked: texts.length, failed }, null, 1) + '\n');
process.exit(failed.length ? 1 : 0);
