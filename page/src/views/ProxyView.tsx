import { useState } from "preact/hooks";
import { getCodexProxy, setCodexProxy } from "../commands";
import { Button } from "../controls/Button";
import { Field } from "../controls/Field";
import { TaskNotice } from "../controls/Notice";
import { Pane, Pending } from "../controls/Pane";
import { useQuery } from "../state/query";
import { useTask } from "../state/task";

export function ProxyView() {
  const saved = useQuery(getCodexProxy);
  const task = useTask();
  const [typed, setTyped] = useState<string>();
  const text = typed ?? saved.value ?? "";

  const save = (proxy: string | null) =>
    task.run("save", "正在保存…", async () => {
      await setCodexProxy(proxy);
      await saved.reload();
      setTyped(undefined);
      return proxy ? "代理已保存，下次打开 Codex 时生效。" : "代理已清除，下次打开 Codex 时生效。";
    });

  function onSubmit(event: Event) {
    event.preventDefault();
    void save(text.trim() || null);
  }

  return (
    <Pane glyph="proxy" title="网络代理" about="用于 Codex 的请求和官方账号登录" footer={<TaskNotice task={task} />}>
      {saved.value === undefined ? (
        <Pending query={saved} />
      ) : (
        <form class="card fields" onSubmit={onSubmit}>
          <Field
            label="代理地址"
            hint={saved.value ? undefined : "当前未设置"}
            placeholder="例如 http://127.0.0.1:7890"
            value={text}
            onInput={setTyped}
          />
          <div class="buttons">
            {saved.value && (
              <Button look="quiet" blocked={task.busy} onClick={() => save(null)}>
                清除
              </Button>
            )}
            <Button look="primary" blocked={task.busy || text.trim() === (saved.value ?? "")}>
              {task.busy?.detail ?? "保存"}
            </Button>
          </div>
        </form>
      )}
    </Pane>
  );
}
