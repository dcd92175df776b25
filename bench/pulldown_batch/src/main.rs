// Reads Markdown texts, each ended by a NUL byte, on standard input and answers each one as soon
// as it is read with its HTML and a NUL byte, rendered as `pulldown-cmark -T -F -S -L` renders it.
use pulldown_cmark::{html, Options, Parser};
use std::io::{self, BufRead, Write};

fn main() -> io::Result<()> {
    let mut options = Options::empty();
    options.insert(Options::ENABLE_TABLES);
    options.insert(Options::ENABLE_FOOTNOTES);
    options.insert(Options::ENABLE_STRIKETHROUGH);
    options.insert(Options::ENABLE_TASKLISTS);
    let stdin = io::stdin();
    let mut input = stdin.lock();
    let stdout = io::stdout();
    let mut output = io::BufWriter::new(stdout.lock());
    let mut bytes = Vec::new();
    let mut rendered = String::new();
    loop {
        bytes.clear();
        if input.read_until(0, &mut bytes)? == 0 {
            break;
        }
        if bytes.last() == Some(&0) {
            bytes.pop();
        }
        let text = String::from_utf8_lossy(&bytes);
        rendered.clear();
        html::push_html(&mut rendered, Parser::new_ext(&text, options));
        output.write_all(rendered.as_bytes())?;
        output.write_all(b"\0")?;
        output.flush()?;
    }
    Ok(())
}
